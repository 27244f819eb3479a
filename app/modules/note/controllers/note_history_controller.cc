/*
 * Builds the version list of one note from the versions kept in its own record and those the
 * server returns, and can restore a version or erase them all. parseParams comes first: it sets
 * note_ and localVersions_, on which the other calls depend. Restoring and erasing both write a
 * changed copy through the note service and adopt it as note_ only once the write succeeded.
 */
#include "modules/note/controllers/note_history_controller.h"

#include <nlohmann/json.hpp>

#include "modules/editor/controllers/editor_save.h"
#include "modules/history/controllers/history_merge.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/record_stamp.h"
#include "services/sync/history_download.h"
#include "services/sync/sync_service.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

constexpr const char* kNoteHistoryTopic = "note-history";

}  // namespace

// Versions are compared by nt_mdate and nt_stime; a missing value counts as empty text or 0, so
// incomplete versions can still be merged.
NoteHistoryController::Versions NoteHistoryController::merge(const Versions& server, const Versions& local) {
  return mergeHistory(
      server, local, [](const NoteTable& v) { return v.nt_mdate.value_or(""); },
      [](const NoteTable& v) { return v.nt_stime.value_or(0); });
}

// The server knows a note by nt_mid, so a note without one, or a signed-out user, is handled from
// the local record alone.
bool NoteHistoryController::askServer() const {
  auto* auth = AuthService::maybe();
  return note_ && !note_->nt_mid.value_or("").empty() && auth != nullptr && auth->isSignedIn();
}

// An empty id returns before anything is touched, so a note loaded earlier stays in place.
void NoteHistoryController::parseParams(const std::string& uniqueId) {
  if (uniqueId.empty()) return;
  auto* notes = CalendarNoteService::maybe();
  note_ = notes != nullptr ? notes->getNoteByUniqueId(uniqueId) : nullptr;
  localVersions_.clear();
  // Every kept version, whatever data space it was saved in.
  if (note_) localVersions_ = localHistory<NoteTable>(note_->nt_history.value_or(""), uniqueId);
  getHistory();
}

void NoteHistoryController::getHistory() {
  if (!note_) return;
  if (!askServer()) {
    // Nothing the cloud could add: the versions kept here are the history.
    versions_ = merge({}, localVersions_);
    status = ApiCallStatus::success;
    update();
    return;
  }
  // Loading is announced before the request starts; each of the two callbacks then replaces it
  // with a final state.
  status = ApiCallStatus::loading;
  update();
  HistoryDownload::requestNoteHistory(
      *note_,
      lifetime().wrap<Versions>([this](Versions server) {
        versions_ = merge(server, localVersions_);
        status = ApiCallStatus::success;
        update();
      }),
      lifetime().wrap<std::int64_t, std::int64_t, const std::string&>(
          [this](std::int64_t result, std::int64_t errorid, const std::string& desc) {
            Logger::warning(kNoteHistoryTopic, "getHistory Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, desc);
            // The versions kept here are still worth showing.
            versions_ = merge({}, localVersions_);
            status = ApiCallStatus::error;
            update();
          }),
      lifetime().cancellable());
}

bool NoteHistoryController::recoverHistory(const NoteTable& version) {
  auto* notes = CalendarNoteService::maybe();
  if (!note_ || notes == nullptr) return false;
  // The live record by id: a sync may have replaced it while the page was open.
  auto live = notes->getNoteByUniqueId(note_->nt_unique_id.value_or(""));
  // Work on a copy: the record the service holds stays as it was if the write fails. When the live
  // record is gone, the one loaded here stands in for it.
  auto note = std::make_shared<NoteTable>(live ? *live : *note_);
  note->nt_title = version.nt_title;
  note->nt_content = version.nt_content;
  note->nt_bgcolor = version.nt_bgcolor;
  note->nt_info = version.nt_info;
  // Runs after nt_info was replaced, since the values read from it would otherwise still belong to
  // the version being overwritten.
  note->initInfo();
  note->nt_type = version.nt_type;
  // The status stays the live note's: a version saved while deleted must not delete it.
  note->nt_mdate = RecordStamp::utcTextAfter(note->nt_mdate.value_or(""), RecordStamp::toDateTime(RecordClock::now()));
  // Marks the restored text as a local change, just as an edit in the note editor does, ahead of
  // the sync requested below.
  note->nt_mtime = true;
  if (!notes->updateAndSaveNote(note)) {
    EditorSave::showSaveFailed();
    return false;
  }
  note_ = note;
  if (auto* sync = SyncService::maybe()) sync->needSync(ESyncType::note, true);
  return true;
}

// Clears the versions kept in the note record. False means the write failed; having no note or no
// service counts as nothing to erase.
bool NoteHistoryController::emptyLocal() {
  auto* notes = CalendarNoteService::maybe();
  if (!note_ || notes == nullptr) return true;
  auto live = notes->getNoteByUniqueId(note_->nt_unique_id.value_or(""));
  auto note = std::make_shared<NoteTable>(live ? *live : *note_);
  note->nt_history = "";
  if (!notes->updateAndSaveNote(note, {.bHistory = false})) return false;
  note_ = note;
  return true;
}

// Last step of both deletion paths, with and without the server. It reports success only after the
// local versions are cleared too, and calls done exactly once.
void NoteHistoryController::finishDeletion(const std::function<void(bool)>& done) {
  if (!emptyLocal()) {
    EditorSave::showSaveFailed();
    done(false);
    return;
  }
  ToastUtil::success(LanguageService::tr("deleteSuccess"));
  done(true);
}

void NoteHistoryController::deleteHistory(std::function<void(bool)> done) {
  if (!note_) {
    done(false);
    return;
  }
  // With no server copy to remove, clearing the record is the whole job.
  if (!askServer()) {
    finishDeletion(done);
    return;
  }
  // The id travels as a list of one, in the form {"sid": ["<nt_mid>"]}.
  nlohmann::ordered_json body = {{"sid", nlohmann::ordered_json::array({note_->nt_mid.value_or("")})}};
  // The server goes first and the local versions are cleared in its success callback, so a refused
  // or failed request leaves them intact and the user can try again.
  BaseClient::requestWithSyncCookie<nlohmann::ordered_json>(
      UrlGlobal::getApiDataHost() + "api/note/delhistory", RequestType::post,
      lifetime().wrap<std::int64_t, std::int64_t, const std::string&>(
          [done](std::int64_t result, std::int64_t errorid, const std::string& desc) {
            Logger::warning(kNoteHistoryTopic, "deleteHistory Failed: result:{}, errorid:{}, errordesc:{}", result, errorid,
                            desc);
            ToastUtil::requestError("deleteHistory", errorid, desc);
            done(false);
          }),
      lifetime().wrap<std::optional<nlohmann::ordered_json>>(
          [this, done](std::optional<nlohmann::ordered_json>) { finishDeletion(done); }),
      std::move(body), nullptr, lifetime().cancellable());
}

}  // namespace moravin
