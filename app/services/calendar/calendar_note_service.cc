#include "services/calendar/calendar_note_service.h"

#include <algorithm>
#include <utility>

#include "services/calendar/record_stamp.h"
#include "services/calendar/staged_page.h"
#include "services/calendar/synced_base.h"
#include "services/calendar/usermodel/json_fields.h"
#include "utils/logger.h"
#include "utils/string_util.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

constexpr std::string_view kNotesTopic = "notes";

void logNotesWriteFailure(const HiveStatus& status, std::string_view what) {
  if (!status.isOk()) Logger::error(kNotesTopic, "notes not written ({}): {}", what, status.message());
}

}  // namespace

CalendarNoteService::CalendarNoteService(RecordBox<NoteTable>& box, const CalendarAccount& account,
                                         const CalendarDataContext& context, const Clock& clock)
    : box_(box), account_(account), context_(context), clock_(clock) {}

void CalendarNoteService::initCalendarNoteService() {
  mapNote_.clear();
  _loadAllNotesFromDb();
  update();
}

void CalendarNoteService::uninitCalendarNoteService() {
  mapNote_.clear();
  update();
}

void CalendarNoteService::_loadAllNotesFromDb() {
  const bool signedIn = account_.isSignedIn();
  const std::string owner = account_.syncUMid();
  RecordBox<NoteTable>::Entries claimed;
  for (const auto& note : box_.values()) {
    if (!note) continue;
    note->initInfo();
    if (signedIn) {
      if (StringUtil::isEmpty(note->u_mid)) {
        note->u_mid = owner;
        if (!StringUtil::isEmpty(note->nt_unique_id)) claimed.emplace_back(*note->nt_unique_id, note);
      } else if (*note->u_mid != owner) {
        continue;
      }
    } else if (!StringUtil::isEmpty(note->u_mid)) {
      continue;
    }
    if (StringUtil::isEmpty(note->nt_unique_id)) continue;
    const int64_t status = note->nt_status.value_or(0);
    if (status == RecordStamp::kStatusActive || status == RecordStamp::kStatusDeleted) mapNote_.put(*note->nt_unique_id, note);
  }
  // One append for every claimed note (the modified flag is left as it was).
  if (!claimed.empty()) logNotesWriteFailure(box_.putAll(claimed), "claimed on load");
}

std::shared_ptr<NoteTable> CalendarNoteService::getNoteByUniqueId(std::string_view uniqueId) const {
  const auto* found = mapNote_.find(uniqueId);
  return found != nullptr ? *found : nullptr;
}

std::vector<std::shared_ptr<NoteTable>> CalendarNoteService::getAllNotes(ListOptions options) const {
  const int64_t current = options.onlySubAccount ? account_.currentSubAccount() : 0;
  std::vector<std::shared_ptr<NoteTable>> notes;
  for (const auto& [id, note] : mapNote_) {
    if (options.onlySubAccount && note->u_id != current) continue;
    const int64_t status = note->nt_status.value_or(0);
    if (status == RecordStamp::kStatusActive || (options.includeDeleted && status == RecordStamp::kStatusDeleted)) notes.push_back(note);
  }
  if (!options.sort) return notes;
  // The times are read once before sorting: a note without a modification time counts as
  // "now", and a comparison must not see now move.
  std::vector<std::pair<int64_t, std::shared_ptr<NoteTable>>> keyed;
  keyed.reserve(notes.size());
  for (auto& note : notes) keyed.emplace_back(RecordStamp::millis(note->modifyTime()), std::move(note));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  notes.clear();
  for (auto& [time, note] : keyed) notes.push_back(std::move(note));
  return notes;
}

std::string CalendarNoteService::newUniqueId() const {
  DateTime stamp = clock_.now();
  auto make = [](const DateTime& t) { return "note_" + RecordStamp::compactDay(t) + "-" + RecordStamp::timeOfDay(t); };
  std::string id = make(stamp);
  // A later millisecond while the id is taken (loaded, or in the box under another owner).
  for (int attempt = 0; attempt < kMaxIdAttempts; ++attempt) {
    if (!mapNote_.contains(id) && !box_.get(id)) return id;
    stamp = stamp.add(std::chrono::milliseconds{1});
    id = make(stamp);
  }
  Logger::error(kNotesTopic, "no free note id after {} attempts; {} is reused", kMaxIdAttempts, id);
  return id;
}

std::shared_ptr<NoteTable> CalendarNoteService::createNewNote(const std::optional<std::string>& bgColor,
                                                              const std::string& content, const std::string& info,
                                                              const std::string& title) {
  auto note = std::make_shared<NoteTable>();
  note->nt_unique_id = newUniqueId();
  note->nt_status = RecordStamp::kStatusActive;
  note->nt_type = 1;
  const std::string now = RecordStamp::utcText(clock_.now());
  note->nt_cdate = now;
  note->nt_mdate = now;
  note->nt_mtime = true;
  note->nt_title = title;
  note->nt_content = content;
  note->nt_bgcolor = bgColor;
  note->nt_info = info;
  note->initInfo();
  if (account_.isSignedIn()) {
    note->u_mid = account_.syncUMid();
    note->u_id = account_.currentSubAccount();
  } else {
    note->u_id = 0;
  }
  return updateAndSaveNote(note) ? note : nullptr;
}

bool CalendarNoteService::updateAndSaveNote(const std::shared_ptr<NoteTable>& note, SaveOptions options) {
  if (!note || StringUtil::isEmpty(note->nt_unique_id)) return false;
  const std::string id = *note->nt_unique_id;
  std::shared_ptr<NoteTable> before = getNoteByUniqueId(id);
  stage(note, options);
  const HiveStatus status = box_.put(id, note);
  if (!status.isOk()) {
    // What the views list must be what a restart finds: the note is not taken.
    logNotesWriteFailure(status, id);
    if (before) {
      mapNote_.put(id, std::move(before));
    } else {
      mapNote_.erase(id);
    }
    return false;
  }
  if (options.bUpdate) {
    update();
    signalManualUpdate_.emit();
  }
  return true;
}

void CalendarNoteService::stage(const std::shared_ptr<NoteTable>& note, SaveOptions options) {
  const std::string& id = *note->nt_unique_id;
  const auto stored = getNoteByUniqueId(id);
  if (options.bMerge && stored && stored != note && stored->nt_mtime.value_or(false)) mergeLocalEdit(*stored, *note);
  keepSynced(stored.get(), *note);
  if (options.bHistory) note->nt_history = updateNoteLocalHistory(*note);
  mapNote_.put(id, note);
}

void CalendarNoteService::keepSynced(const NoteTable* stored, NoteTable& note) {
  SyncedBase<NoteTable>::keep(stored, note);
}

void CalendarNoteService::mergeLocalEdit(const NoteTable& local, NoteTable& download) const {
  // Merged against what the local edit was made from, so a line or a member left alone
  // here follows the download (its change or deletion) and only what both changed is
  // decided: the lines of both, this side's title, colours, status or type. A deletion
  // here stays deleted (the other device's lines are merged into it, kept in its
  // history).
  NoteTable server;
  SyncedBase<NoteTable>::take(server, download);
  std::string merged = SyncedBase<NoteTable>::mergeText(local, *server.nt_synced);
  if (context_.cellCompleteSort()) merged = MarkDown::sortCompleteText(merged);
  bool differs = merged != download.nt_content.value_or("");
  download.nt_content = std::move(merged);
  differs = SyncedBase<NoteTable>::takeLocalChanges(local, download) || differs;
  // An edit of the text or title here keeps the note alive against a deletion from
  // elsewhere: an unsynced change is never dropped by a download (the service keeps it
  // alike).
  const bool edited = SyncedBase<NoteTable>::textChangedHere(local) ||
                      SyncedBase<NoteTable>::changedHere(local, &NoteTable::nt_title);
  if (download.nt_status == RecordStamp::kStatusDeleted && local.nt_status != RecordStamp::kStatusDeleted && edited) {
    download.nt_status = local.nt_status;
    differs = true;
  }
  if (differs) download.initInfo();
  if (local.nt_mdate.value_or("") > download.nt_mdate.value_or("")) download.nt_mdate = local.nt_mdate;
  // Whatever of this copy the download lacks still has to reach the server, even when
  // this run's upload never happens.
  if (differs) {
    download.nt_mtime = true;
    SyncedBase<NoteTable>::copy(download, server);  // the merge is now an edit of the download
  }
}

void CalendarNoteService::updateAndSaveNotes(const std::vector<std::shared_ptr<NoteTable>>& notes) {
  RecordBox<NoteTable>::Entries staged;
  for (const auto& note : notes) stageDownloaded(note, staged);
  saveStaged(staged);
}

void CalendarNoteService::stageDownloaded(const std::shared_ptr<NoteTable>& note,
                                          RecordBox<NoteTable>::Entries& staged) {
  if (!note || StringUtil::isEmpty(note->nt_unique_id)) return;
  // Fetched for the signed-in account, it is that account's even when the service named
  // no owner (see CalendarEventService::stageDownloaded).
  if (StringUtil::isEmpty(note->u_mid) && account_.isSignedIn()) note->u_mid = account_.syncUMid();
  stage(note, {.bHistory = true, .bMerge = true, .bUpdate = false});
  staged.emplace_back(*note->nt_unique_id, note);
}

void CalendarNoteService::saveStaged(RecordBox<NoteTable>::Entries& staged, HiveBox::WriteDone done) {
  StagedPage::save(
      *this, box_, mapNote_, [](const NoteTable& note) -> const std::string& { return *note.nt_unique_id; },
      [this](const std::shared_ptr<NoteTable>& download, const std::shared_ptr<NoteTable>& saved) {
        // Saved here while the page was taken in (an editor holding the older copy): the
        // download is merged into that save as if it had come after it.
        if (saved->nt_mtime.value_or(false)) stage(download, {.bHistory = true, .bMerge = true, .bUpdate = false});
      },
      staged, std::move(done), kNotesTopic, "notes");
}

std::string CalendarNoteService::updateNoteLocalHistory(const NoteTable& note) const {
  std::vector<nlohmann::ordered_json> versions;
  if (!StringUtil::isEmpty(note.nt_history)) {
    const auto json = JsonFields::parse(*note.nt_history);
    const auto* list = json ? JsonFields::find(*json, "history") : nullptr;
    if (list != nullptr && list->is_array()) {
      if (!list->empty()) {
        for (const auto& version : NoteTable::fromJsonList(*list).value_or(std::vector<std::shared_ptr<NoteTable>>{})) {
          versions.push_back(version->toLocalJson());
        }
      }
    } else {
      // Not a history this service wrote: start a new one rather than fail the save.
      Logger::warning(kNotesTopic, "note {}: unreadable local history replaced", note.nt_unique_id.value_or(""));
    }
  }
  const std::string mdate = note.nt_mdate.value_or("");
  const bool listed = std::any_of(versions.begin(), versions.end(), [&mdate](const nlohmann::ordered_json& v) {
    return JsonFields::textOr(v, "nt_mdate") == mdate;
  });
  if (!listed) {
    versions.insert(versions.begin(), note.toLocalJson());
    if (versions.size() > kMaxHistory) versions.pop_back();
  }
  // Written out as the dump of {"history": versions} would be, one version at a time, so
  // that the older ones beyond the size are left out without a second dump.
  std::string history = "{\"history\":[";
  for (std::size_t i = 0; i < versions.size(); ++i) {
    std::string version = JsonFields::dump(versions[i]);
    if (i > 0 && history.size() + 1 + version.size() + 2 > kMaxHistoryBytes) break;
    if (i > 0) history += ',';
    history += version;
  }
  history += "]}";
  return history;
}

bool CalendarNoteService::deleteNote(const std::shared_ptr<NoteTable>& note) {
  if (!note) return true;
  const auto status = note->nt_status;
  const auto modified = note->nt_mtime;
  const auto history = note->nt_history;
  // Changed in place: what it was before is its base, unless it is an unsent edit already.
  if (!modified.value_or(false)) SyncedBase<NoteTable>::take(*note, *note);
  note->nt_status = RecordStamp::kStatusDeleted;
  note->nt_mtime = true;
  if (updateAndSaveNote(note, {.bHistory = true, .bMerge = false, .bUpdate = true})) return true;
  // Not on the disk: the note stays what a restart finds.
  note->nt_status = status;
  note->nt_mtime = modified;
  note->nt_history = history;
  if (!modified.value_or(false)) SyncedBase<NoteTable>::clear(*note);
  return false;
}

bool CalendarNoteService::isUnsyncDataExist() const {
  return std::any_of(mapNote_.begin(), mapNote_.end(),
                     [](const auto& entry) { return entry.second->nt_mtime.value_or(false); });
}

}  // namespace moravin
