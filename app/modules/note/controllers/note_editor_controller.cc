#include "modules/note/controllers/note_editor_controller.h"

#include <utility>

#include "modules/editor/controllers/editor_save.h"
#include "res/theme/zq_colors.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/synced_base.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "note-editor";

std::optional<std::uint32_t> colorOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return ZQColors::string2BgColor(text).value();
}

std::string textOf(std::optional<std::uint32_t> color) {
  return color ? ZQColors::bgColor2String(Color(*color)) : std::string();
}

// "N lines (M done)" of a body, for the log: no text of the note leaves it.
std::string describe(const std::string& body) {
  int lines = 0;
  int done = 0;
  for (const std::string& line : LineEngine::splitLines(body)) {
    if (line.empty()) continue;
    MarkDown md;
    md.parse(line);
    ++lines;
    done += md.completed ? 1 : 0;
  }
  return std::to_string(lines) + " lines (" + std::to_string(done) + " done)";
}

}  // namespace

NoteEditorController::NoteEditorController(std::string uniqueId, Deps deps)
    : uniqueId_(std::move(uniqueId)),
      deps_(std::move(deps)),
      engine_(content_, lifetime(), [this] {
        LineEngine::Hooks hooks = engineHooks(true);
        hooks.loaded = [this] { return loaded_.body; };
        return hooks;
      }()) {
  engine_.signalUpdate().connect([this] { update(); });
}

bool NoteEditorController::saveOpenEditor() {
  auto* editor = Registry::instance().find<NoteEditorController>();
  return editor == nullptr || editor->saveData();
}

void NoteEditorController::onInit() {
  followSettings();
  if (auto* notes = CalendarNoteService::maybe()) {
    lifetime().add(notes->signalUpdate().connect([this] { onNotesChanged(); }));
  }
  parseParams(uniqueId_);
}

void NoteEditorController::readFontSize() {
  auto* config = CalendarConfigService::maybe();
  fontSize_ = (config != nullptr ? config->cellTextSize() : 14) + kFontSizeOverCell;
}

std::string NoteEditorController::noteId() const {
  return noteTable_ ? noteTable_->nt_unique_id.value_or("") : uniqueId_;
}

std::shared_ptr<NoteTable> NoteEditorController::storedNote() const {
  // By id: a sync may have replaced the record the editor loaded.
  const std::string id = noteId();
  auto* notes = CalendarNoteService::maybe();
  return notes != nullptr && !id.empty() ? notes->getNoteByUniqueId(id) : nullptr;
}

NoteEditorController::Loaded NoteEditorController::loadedOf(const NoteTable& note) {
  return Loaded{.title = note.nt_title.value_or(""),
                .body = MarkDown::translateXml(note.nt_content.value_or("")),
                .info = note.nt_info.value_or(""),
                .bg = colorOf(note.info.bgColor),
                .text = colorOf(note.info.textColor)};
}

void NoteEditorController::parseParams(const std::string& uniqueId, bool merge) {
  uniqueId_ = uniqueId;
  if (uniqueId_.empty() && deps_.routeUniqueId) uniqueId_ = deps_.routeUniqueId();
  readFontSize();
  if (uniqueId_.empty()) {
    // A new note: title and body stay as they are.
    noteTable_ = nullptr;
    noteColor_ = std::nullopt;
    return;
  }
  auto* notes = CalendarNoteService::maybe();
  noteTable_ = notes != nullptr ? notes->getNoteByUniqueId(uniqueId_) : nullptr;
  if (!noteTable_) {
    // No such note: an empty editor in the default colours; saving creates a new note.
    Logger::info(kTopic, "note {} is not loaded: a new note", uniqueId_);
    uniqueId_.clear();
    noteColor_ = std::nullopt;
    return;
  }
  const Loaded stored = loadedOf(*noteTable_);
  contentText_ = LineEngine::buildFormat(stored.body, std::nullopt, engine_.env());
  if (merge) {
    // A trailing empty line would force the merge by plain text. Title and colours follow
    // the store only where the user left them as loaded.
    std::string theirs = contentText_;
    while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
    engine_.mergeStored(theirs, loaded_.body);
    if (title_->text() == loaded_.title) title_->setText(stored.title);
    if (noteColor_ == loaded_.bg) noteColor_ = stored.bg;
    if (noteTextColor_ == loaded_.text) noteTextColor_ = stored.text;
  } else {
    save_.reset();
    title_->setText(stored.title);
    content_.setValue(contentText_, TextSelection::collapsed(TextEditingController::charCount(contentText_)));
    noteColor_ = stored.bg;
    noteTextColor_ = stored.text;
  }
  loaded_ = stored;
  engine_.dealContentTextChanged();
  Logger::debug(kTopic, "note {} loaded, card colour {}, {}", uniqueId_, noteColor_ ? textOf(noteColor_) : "default",
                describe(content_.text()));
}

void NoteEditorController::onNotesChanged() {
  // Only a change of this note reaches the open text; the editor's own save, another
  // note or a reload leave it alone.
  const auto stored = noteTable_ ? storedNote() : nullptr;
  if (!stored || loadedOf(*stored) == loaded_) return;
  parseParams(noteId(), true);
  update();
}

void NoteEditorController::onSettingsChanged() {
  // The open note stays: only its look follows the settings.
  readFontSize();
  update();
}

bool NoteEditorController::saveData() {
  if (readonly()) return true;
  auto* notes = CalendarNoteService::maybe();
  if (notes == nullptr) return true;
  std::shared_ptr<NoteTable> stored;
  if (noteTable_) {
    stored = storedNote();
    if (!stored) {
      // The note left the store (the account was signed out): it is not written into
      // whatever data space is current now.
      Logger::info(kTopic, "note {} not saved: no longer loaded", noteId());
      return true;
    }
  }
  const std::string oldTitle = stored ? stored->nt_title.value_or("") : std::string();
  const std::string oldBody = stored ? MarkDown::translateXml(stored->nt_content.value_or("")) : std::string();
  contentText_ = save_.format(content_.text(), oldBody, engine_.env(), completeSort(true));
  const std::string bgText = textOf(noteColor_);
  const std::string info = NoteInfo::makeInfo(bgText, textOf(noteTextColor_));
  const std::string title = title_->text();
  const std::optional<std::string> bg = noteColor_ ? std::optional(bgText) : std::nullopt;

  std::shared_ptr<NoteTable> saved;
  if (!stored) {
    if (title.empty() && contentText_.empty()) return true;
    saved = notes->createNewNote(bg, contentText_, info, title);
    if (!saved) return failed();
  } else {
    if (title == oldTitle && contentText_ == oldBody && info == stored->nt_info.value_or("")) return true;
    saved = std::make_shared<NoteTable>(*stored);
    saved->nt_title = title;
    saved->nt_content = contentText_;
    saved->nt_bgcolor = bg;
    auto* subs = SubAccountService::maybe();
    saved->u_id = subs != nullptr ? subs->currentSubAccount() : 0;
    saved->nt_mdate =
        RecordStamp::utcTextAfter(stored->nt_mdate.value_or(""), RecordStamp::toDateTime(RecordClock::now()));
    // What this edit was made from, for a later download to merge against: the note as the
    // editor loaded it (a download taken in since may stand in the store already).
    if (noteTable_ && noteTable_->nt_mtime.value_or(false)) {
      SyncedBase<NoteTable>::copy(*saved, *noteTable_);
    } else if (noteTable_) {
      SyncedBase<NoteTable>::take(*saved, *noteTable_);
    }
    saved->nt_mtime = true;
    saved->nt_type = 1;
    saved->nt_info = info;
    saved->initInfo();
    if (stored->nt_status == RecordStamp::kStatusDeleted) {
      // Deleted on another device while it was open here: what was typed keeps the note
      // alive, as an unsent edit keeps it against a deletion that arrives by sync.
      saved->nt_status = RecordStamp::kStatusActive;
      Logger::info(kTopic, "note {} was deleted elsewhere: kept for the text typed into it", noteId());
    }
    // What is stored now is the open note: the save's own notification must not merge it.
    const Loaded previous = std::exchange(loaded_, loadedOf(*saved));
    if (!notes->updateAndSaveNote(saved)) {
      loaded_ = previous;
      return failed();
    }
  }
  noteTable_ = saved;
  loaded_ = loadedOf(*saved);
  save_.stored();
  Logger::debug(kTopic, "note {} stored, card colour {}, {}", noteId(), noteColor_ ? textOf(noteColor_) : "default",
                describe(contentText_));
  EditorSave::askSync(ESyncType::note);
  return true;
}

bool NoteEditorController::failed() {
  // The open text and colours are left as they are; the ids the format gave are not kept.
  Logger::warning(kTopic, "note {} not saved: the write failed", noteId());
  EditorSave::showSaveFailed();
  return false;
}

void NoteEditorController::toggleBgColor(std::optional<std::uint32_t> background, std::optional<std::uint32_t> text) {
  if (refuseReadonly()) return;
  noteColor_ = background;
  noteTextColor_ = text;
  update();
}

void NoteEditorController::history() {
  if (refuseReadonly()) return;
  if (!deps_.openHistory) return;
  // Saved first, so the history lists the open text and a restore replaces it; the field
  // then holds the lines as stored, with their ids.
  if (!saveData()) return;
  if (noteTable_) parseParams(noteId());
  deps_.openHistory(noteId(), lifetime().wrap<bool>([this](bool restored) {
    // A restore is taken as it stands: merging it with the open text would bring the
    // replaced lines back.
    if (!restored || !noteTable_) return;
    parseParams(noteId());
    update();
  }));
}

}  // namespace moravin
