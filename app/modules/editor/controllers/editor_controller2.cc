/*
 * Keeps a day's text in one multi-line field and in step with a stored record that may change
 * while it is open. parseParams loads or merges the record, and onDataChanged calls it again when
 * the store no longer matches loadedStored_ and loadedBg_. saveData and saveDataLater both format
 * the text and end in writeFormatted, which moves those two fields on to what it writes. Ids given
 * to lines by a save are held in save_, not in the field, so save_ has to hear of each successful
 * write and each fresh load.
 */
#include "modules/editor/controllers/editor_controller2.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "modules/editor/controllers/day_editor_common.h"

#include "res/language/count_key.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

std::string storedText(const ItemTable& item) { return DayEditorCommon::storedText(item); }

}  // namespace

EditorController2::EditorController2(std::string date, Deps deps)
    : DayEditorController(std::move(date), std::move(deps), false),
      engine_(content_, lifetime(), [this] {
        LineEngine::Hooks hooks = engineHooks(false);
        // The hook reads loadedStored_ when it is called, not here: that member is declared after
        // engine_ and does not exist yet while the engine is being built.
        hooks.loaded = [this] { return loadedStored_; };
        return hooks;
      }()) {
  engine_.signalUpdate().connect([this] { update(); });
}

void EditorController2::saveOpenEditor() {
  if (auto* editor = Registry::instance().find<EditorController2>()) editor->saveData();
}

void EditorController2::onInit() {
  if (auto* config = CalendarConfigService::maybe()) fontSize_ = config->cellTextSize() + 1;
  followSettings();
  if (auto* data = CalendarDataService::maybe()) lifetime().add(data->signalUpdate().connect([this] { onDataChanged(); }));
  if (auto* events = CalendarEventService::maybe()) {
    lifetime().add(events->signalUpdate().connect([this] { onDataChanged(); }));
  }
  parseParams(requestedDate_);
}

std::optional<std::uint32_t> EditorController2::storedBg(const ItemTable& item) {
  return DayEditorCommon::storedBg(item);
}

// Call this once itemTable_ holds the new record, since the background is read from it. The
// account is noted at the same moment, because text and account are checked together at the next
// save.
void EditorController2::rememberLoaded(std::string stored) {
  loadedStored_ = std::move(stored);
  loadedBg_ = itemTable_ ? storedBg(*itemTable_) : std::nullopt;
  save_.rememberAccount();
}

void EditorController2::parseParams(const std::string& date, bool merge) {
  resolveDate(date);
  readDayEvents();
  auto* data = CalendarDataService::maybe();
  itemTable_ = data != nullptr ? data->getItemByDate(editorDate_) : std::make_shared<ItemTable>();
  // Read once: un-escaping a long day's stored text costs tens of milliseconds.
  std::string stored = storedText(*itemTable_);
  contentText_ = LineEngine::buildFormat(stored, std::nullopt, engine_.env());
  if (merge) {
    // The merge needs the previously loaded text as its base, so rememberLoaded may replace
    // loadedStored_ only afterwards.
    engine_.mergeStored(contentText_, loadedStored_);
    // An unsaved background stays unless the stored one changed.
    if (storedBg(*itemTable_) != loadedBg_) bgColor_ = storedBg(*itemTable_);
  } else {
    content_.setValue(contentText_, TextSelection::collapsed(TextEditingController::charCount(contentText_)));
    bgColor_ = storedBg(*itemTable_);
    // Ids remembered for the replaced text must not reach equal lines of another day. A merge
    // keeps them, as the open lines they belong to are still there.
    save_.reset();
  }
  rememberLoaded(std::move(stored));
  engine_.dealContentTextChanged();
}

void EditorController2::onDataChanged() {
  readDayEvents();
  auto* data = CalendarDataService::maybe();
  if (data != nullptr) {
    const auto stored = data->getItemByDate(editorDate_);
    // Events are read again on each notification, but the text is touched only when the record
    // differs from the loaded one. writeFormatted updates the loaded values before it writes, so
    // the editor's own save does not end up here as a merge.
    if (storedText(*stored) != loadedStored_ || storedBg(*stored) != loadedBg_) parseParams(editorDate_, true);
  }
  update();
}

void EditorController2::onSettingsChanged() {
  if (auto* config = CalendarConfigService::maybe()) fontSize_ = config->cellTextSize() + 1;
  // The open text stays: only its look follows the settings.
  update();
}

bool EditorController2::skipSave() {
  // The account check comes last because it logs a message, which would be misleading when there
  // was nothing to save anyway.
  return !itemTable_ || readonly() || save_.accountMoved("day " + editorDate_);
}

bool EditorController2::saveData() {
  // A result still being formatted on the worker is dropped first, or it could be written later
  // over this newer save.
  save_.cancelLater();
  if (skipSave()) return true;
  auto* config = CalendarConfigService::maybe();
  // Decoded once: it is what the body is formatted against and what the write compares.
  const std::string stored = storedText(*itemTable_);
  std::string body = save_.format(content_.text(), stored, engine_.env(), config != nullptr && config->cellCompleteSort());
  return writeFormatted(stored, std::move(body));
}

// Copies the open text and the item, lets the worker format them and compares both again before
// writing. When nothing may be written, done is called at once, before this method returns.
void EditorController2::saveDataLater(std::function<void(bool saved)> done) {
  if (skipSave()) {
    save_.cancelLater();
    done(true);
    return;
  }
  auto* config = CalendarConfigService::maybe();
  std::string open = content_.text();
  std::shared_ptr<ItemTable> item = itemTable_;
  // The stored text is handed over still escaped, so the slow decoding happens on the worker too;
  // it comes back decoded as the callback's second argument.
  save_.formatLater(open, item->it_content.value_or(""), engine_.env(), config != nullptr && config->cellCompleteSort(),
                    [this, open, item, done = std::move(done)](std::string body, std::string stored) {
                      // Typed into, merged or reloaded while it was formatted: once more.
                      if (content_.text() != open || itemTable_ != item || skipSave()) {
                        // Starts over with the current text. If saving has become impossible in
                        // the meantime, this call finds that out and answers done with true.
                        saveDataLater(done);
                        return;
                      }
                      done(writeFormatted(stored, std::move(body)));
                    });
}

void EditorController2::onClose() {
  // A save under way reaches the disk before the editor goes.
  if (save_.formatting()) saveData();
  DayEditorController::onClose();
}

// The field itself is not rewritten with the body, so caret and typing stay undisturbed; only
// contentText_ and the loaded state follow what was stored.
bool EditorController2::writeFormatted(const std::string& stored, std::string body) {
  contentText_ = std::move(body);
  // What is stored now is this text: the save's own notification must not merge it again.
  const std::string previousLoaded = loadedStored_;
  const auto previousBg = loadedBg_;
  auto written = EditorSave::writeDay(
      itemTable_, stored, contentText_, bgColor_, isEventUpdated(),
      [&] {
        loadedStored_ = contentText_;
        loadedBg_ = bgColor_;
      },
      [&] {
        // Putting the old values back after a failed write keeps the loaded state equal to what is
        // really stored, so later notifications compare correctly.
        loadedStored_ = previousLoaded;
        loadedBg_ = previousBg;
      });
  if (!written) return false;
  itemTable_ = std::move(written);
  // Only now do the ids given by this format count for the next save, which then writes the same
  // id for a line that still shows none in the field.
  save_.stored();
  return true;
}

void EditorController2::onEventButton(EEventType kind) {
  if (refuseReadonly()) return;
  const std::string t = content_.text();
  const auto [a, b] = engine_.findLastLineSection(t, content_.selection().start());
  const std::string section = content_.substring(a, b);
  std::string line(StringUtil::trim(section));
  if (!deps_.openEventEditor) return;
  DayEventEditorRequest request;
  request.kind = kind;
  request.date = editorDate_;
  request.text = line;
  request.needSync = true;
  request.onDone = lifetime().wrap<const std::string&>([this, t, a = a, line](const std::string& uniqueId) {
    readDayEvents();
    auto* events = CalendarEventService::maybe();
    const auto event = events != nullptr ? events->getEventByUniqueId(uniqueId) : nullptr;
    // A blank line has nothing to take out, and when no event is found for the id the text stays
    // as it is.
    if (event && !line.empty()) {
      // The line became the event when the event reads as the line did (text and
      // colour), whatever ids either carries: it leaves the day's text.
      MarkDown fromEvent(engine_.env());
      fromEvent.parse(event->ev_content.value_or(""));
      MarkDown fromLine(engine_.env());
      fromLine.parse(line);
      if (fromEvent.text == fromLine.text && fromEvent.color == fromLine.color) {
        // The engine's position counts characters while find() needs bytes. Searching from the
        // section's start picks the right one of equal lines: with "call" on lines one and three
        // and the caret on three, the first stays.
        const std::size_t from = TextEditingController::byteOffset(t, a);
        const std::size_t at = t.find(line, from);
        if (at != std::string::npos) {
          std::string rest = t;
          rest.erase(at, line.size());
          const std::string formatted = LineEngine::buildFormat(rest, std::nullopt, engine_.env());
          content_.setValue(formatted, TextSelection::collapsed(TextEditingController::charCount(formatted)));
          engine_.dealContentTextChanged();
        }
      }
    }
    update();
  });
  deps_.openEventEditor(std::move(request));
}

void EditorController2::toggleEventComplete(const std::shared_ptr<EventTable>& event, bool flag) {
  if (refuseReadonly()) return;
  DayEditorCommon::toggleEventComplete(event, editorDate_, flag);
  update();
}

std::string EditorController2::distanceText() const {
  const auto day = DayEditorCommon::parseDay(editorDate_);
  const auto now = DayEditorCommon::parseDay(DayEditorCommon::today());
  if (!day || !now) return {};
  // Counts calendar days, so the time of day plays no part. Two days ahead gives 2 and
  // "afterDays"; yesterday gives -1, shown as 1 with "beforeDays". A date that cannot be parsed
  // gives an empty text, as today does.
  const auto diff = (std::chrono::sys_days{*day} - std::chrono::sys_days{*now}).count();
  if (diff == 0) return {};
  const long long count = diff > 0 ? diff : -diff;
  return LanguageService::tr(countKey(diff > 0 ? "afterDays" : "beforeDays", {count}), count);
}

}  // namespace moravin
