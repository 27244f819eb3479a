#include "services/sync/sync_note_service.h"

#include <algorithm>
#include <set>
#include <utility>

#include "net/url_global.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/synced_base.h"
#include "services/sync/history_download.h"
#include "services/sync/note_download.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/wire_field.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {

SyncNoteService::SyncNoteService(CalendarNoteService& notes)
    : SyncNoteEngine(ESyncType::note, kTimestampKey),
      notes_(notes),
      port_{&sameKey, [this](const std::string& id) { return notes_.getNoteByUniqueId(id); },
            [this](const std::shared_ptr<NoteTable>& note) {
              notes_.updateAndSaveNote(note, {.bHistory = false, .bMerge = false, .bUpdate = false});
            }} {
  setPageSaver([this](WriteDone done) { notes_.saveStaged(staged_, std::move(done)); });
}

std::string SyncNoteService::uploadText(const NoteTable& note) {
  Json out = Json::object();
  out["c_id"] = note.nt_unique_id.value_or("");
  out["s_account_id"] = note.u_id.value_or(0);
  out["title"] = UrlGlobal::encodeUrl(note.nt_title.value_or(""));
  out["content"] = UrlGlobal::encodeUrl(note.nt_content.value_or(""));
  out["bkgnd_color"] = note.nt_bgcolor.value_or("");
  out["ext_info"] = UrlGlobal::encodeUrl(note.nt_info.value_or(""));
  out["status"] = note.nt_status.value_or(0);
  out["type"] = note.nt_type.value_or(0);
  out["cdate"] = note.nt_cdate.value_or("");
  out["mdate"] = note.nt_mdate.value_or("");
  // The server time of the version this text was made from, as a day item sends it: the
  // service merges an upload from an older version with the newer one instead of
  // replacing it.
  out["last_time"] = note.nt_stime.value_or(0);
  return out.dump();
}

void SyncNoteService::startSync(std::optional<std::int64_t> timestamp, const SyncIndex::NoteIndexResp& part) {
  runTimestamp_ = timestamp;
  downloaded_ = 0;
  uploaded_ = 0;
  waiting_.clear();
  // The notes still holding an upload whose answer never came are settled first: nothing
  // of them is merged or sent before the service said whether it stored that upload.
  askReceipts(
      "note", notes_.getAllNotes({.includeDeleted = true}),
      [](const NoteTable& note) { return StringUtil::hasText(note.nt_unique_id) ? note.nt_unique_id : std::nullopt; },
      port_, &SyncNoteService::readUploadRow,
      [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); }, waiting_,
      [this, rows = std::make_shared<std::vector<SyncIndex::NoteIndex>>(part.list)] { diffIndex(*rows); });
}

void SyncNoteService::diffIndex(const std::vector<SyncIndex::NoteIndex>& rows) {
  uploadList_.clear();
  std::map<std::string, std::int64_t> serverTimes;
  for (const auto& row : rows) {
    if (StringUtil::hasText(row.c_id)) serverTimes[*row.c_id] = row.last_time.value_or(0);
  }
  std::set<std::string> listed;
  for (const auto& note : notes_.getAllNotes({.includeDeleted = true})) {
    if (!StringUtil::hasText(note->nt_unique_id) || waiting_.count(*note->nt_unique_id) != 0) continue;
    const bool upload =
        needsUpload(note->nt_mtime.value_or(false), serverTimes, *note->nt_unique_id, note->nt_stime.value_or(0));
    if (upload && listed.insert(*note->nt_unique_id).second) uploadList_.push_back(*note->nt_unique_id);
  }

  downloadList_.clear();
  asking_.clear();
  listed.clear();
  for (const auto& row : rows) {
    if (!StringUtil::hasText(row.c_id) || !StringUtil::hasText(row.s_id) || waiting_.count(*row.c_id) != 0) continue;
    const auto local = notes_.getNoteByUniqueId(*row.c_id);
    if (local && local->nt_stime.value_or(0) >= row.last_time.value_or(0)) continue;
    if (!listed.insert(*row.s_id).second) continue;
    downloadList_.push_back(*row.s_id);
    // Flagged here without a base: see askBases().
    if (local && local->nt_mtime.value_or(false) && !local->nt_synced && local->nt_stime.value_or(0) > 0) {
      asking_.push_back({*row.c_id, *row.s_id, *local->nt_stime});
    }
  }
  askBases();
}

std::shared_ptr<NoteTable> SyncNoteService::sentRecord(const std::string& text) {
  const auto sent = NoteDownload::fromJson(Json::parse(text, nullptr, false));
  return sent ? sent->toNoteTable() : nullptr;
}

void SyncNoteService::askBases() {
  // A note flagged here without a base would be merged with its download line by line
  // without knowing which side changed what: the version its edit was made from is asked
  // for by its server time. A note never synced has none to ask for.
  askEach(
      asking_.size(),
      [this](std::size_t i) {
        NoteTable named;
        named.nt_mid = asking_[i].sid;
        return PageRequest{"api/note/download", HistoryDownload::noteHistoryBody(named, asking_[i].time)};
      },
      [this](std::size_t i, const Json* payload) {
        // Not answered or unreadable: the note is merged without it, and the others go on.
        std::string error = "not answered";
        const auto versions = payload != nullptr ? HistoryDownload::readNoteHistory(*payload, &error) : std::nullopt;
        if (!versions) {
          Logger::debug(log_topic::kSync, "SyncNote ==> the versions of {}: {}", asking_[i].id, error);
          return;
        }
        const auto note = notes_.getNoteByUniqueId(asking_[i].id);
        if (note && SyncedBase<NoteTable>::takeVersion(*note, *versions)) {
          notes_.updateAndSaveNote(note, {.bHistory = false, .bMerge = false, .bUpdate = false});
        }
      },
      [this] { downloadPage(0); });
}

void SyncNoteService::downloadPage(std::size_t page) {
  const std::size_t start = page * kPageSize;
  if (start >= downloadList_.size()) {
    syncResult_.lastDownloadCount = downloaded_;
    if (uploadList_.empty()) {
      syncResult_.lastUploadCount = 0;
    } else {
      uploadPage(0);
    }
    settle();
    return;
  }
  Logger::debug(log_topic::kSync, "SyncNote ==> _downloadData left count = {}, page = {}", downloadList_.size() - start, page);
  const std::size_t end = std::min(downloadList_.size(), start + kPageSize);
  pageKeys_.clear();
  for (std::size_t i = start; i < end; ++i) pageKeys_.ask(downloadList_[i]);
  Json body = Json::object();
  body["sid"] = Json(std::vector<std::string>(downloadList_.begin() + static_cast<std::ptrdiff_t>(start),
                                              downloadList_.begin() + static_cast<std::ptrdiff_t>(end)));
  if (auto ids = SyncIndexService::groupSubAccountIds()) body["s_account_id"] = std::move(*ids);
  postDownload<NoteDownload>(
      "api/note/download", std::move(body), &SyncNoteService::readDownload,
      [this](const NoteDownload& download) {
        if (download.s_id) pageKeys_.take(*download.s_id);
        auto note = download.toNoteTable();
        // A note waiting for the word on its upload is not merged with anything.
        if (StringUtil::hasText(note->nt_unique_id) && waiting_.count(*note->nt_unique_id) != 0) return;
        notes_.stageDownloaded(note, staged_);
      },
      [this, page](const ReadPage<NoteDownload>& read) {
        endDownloadPage(pageKeys_.received(), read.entries, pageKeys_.asked(), /*exact=*/true,
                        "SyncNote ==> _downloadData", [this, page] { downloadPage(page + 1); });
      });
}

SyncNoteService::ReadPage<NoteDownload> SyncNoteService::readDownload(Json payload) {
  return readEach<NoteDownload>(payload, "an unreadable note");
}

void SyncNoteService::uploadPage(std::size_t page) {
  nextUploadPage(
      uploadList_, page, "SyncNote ==> _uploadData",
      [this](const std::string& id) -> std::optional<std::string> {
        const auto note = notes_.getNoteByUniqueId(id);
        if (!note) return std::nullopt;
        return uploadText(*note);
      },
      port_.wireKey,
      [this](std::size_t page, std::map<std::string, std::string> sent, Json records) {
        std::optional<Json> ids = markSent(sent, notes_.writeBatch(), port_);
        if (!ids) return;
        Json body = Json::object();
        body["jdata"] = std::move(records);
        body["upload_ids"] = std::move(*ids);
        postPage("api/note/upload", std::move(body), [this, page, sent = std::move(sent)](const Json& payload) mutable {
          applyUpload(page, std::move(sent), payload);
        });
      });
}

std::optional<SyncNoteService::UploadRow> SyncNoteService::readUploadRow(const Json& row, std::string* error) {
  WireField field(row, error);
  const auto cid = field.text("c_id");
  UploadRow values{cid.value_or(""), field.text("s_id"), field.integer("last_time")};
  (void)field.integer("s_account_id");
  if (!field.ok() || values.key.empty()) return std::nullopt;
  return values;
}

void SyncNoteService::confirmUpload(const UploadRow& row, const std::string& sentText) {
  const auto note = notes_.getNoteByUniqueId(row.key);
  if (!note) return;
  // An edit saved since the page was sent keeps its flag: it goes up next time.
  SyncedBase<NoteTable>::confirm(*note, row.time, uploadText(*note) == sentText,
                                 [&sentText] { return sentRecord(sentText); });
  if (row.sid) note->nt_mid = row.sid;
  // Box, map and history; the notes tab shows it at its next notification.
  notes_.updateAndSaveNote(note, {.bHistory = true, .bMerge = false, .bUpdate = false});
}

void SyncNoteService::applyUpload(std::size_t page, std::map<std::string, std::string> sent, const Json& payload) {
  if (confirmUploads(payload, std::move(sent), "SyncNote ==> _uploadData", &SyncNoteService::readUploadRow,
                     [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); })) {
    uploadPage(page + 1);
  }
}

}  // namespace moravin
