/*
 * Settles uploads that never got an answer, then compares the server's index with the local events
 * and works off an upload list and a download list page by page. Control runs through callbacks:
 * an answered page starts the next of its kind, and the two chains overlap. uploading_ and
 * waiting_ keep them apart, so both are filled before a download is asked for and are consulted
 * again when its reply arrives. Downloads gather in staged_ for the page saver, while
 * confirmUpload writes an upload's outcome back to its event.
 */
#include "services/sync/sync_event_service.h"

#include <algorithm>
#include <utility>

#include "net/url_global.h"
#include "services/calendar/calendar_event_service.h"
#include "services/sync/event_download.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/wire_field.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {

SyncEventService::SyncEventService(CalendarEventService& events)
    : SyncEventEngine(ESyncType::event, kTimestampKey),
      events_(events),
      port_{&sameKey, [this](const std::string& id) { return events_.getEventByUniqueId(id); },
            [this](const std::shared_ptr<EventTable>& event) {
              events_.updateAndSaveEvent(event, {.bReminder = false, .bUpdate = false});
            }} {
  // Set once, but staged_ is read each time the saver runs, so it saves whatever has been staged
  // by then.
  setPageSaver([this](WriteDone done) { events_.saveStaged(staged_, std::move(done)); });
}

// The text serves twice, as the record sent and as the value confirmUpload compares to detect an
// edit. It must therefore depend on the event alone: a member that changed by itself, such as the
// current time, would keep the modified flag set after each upload.
std::string SyncEventService::uploadText(const EventTable& event) {
  Json out = Json::object();
  out["e_cid"] = event.ev_unique_id.value_or("");
  // Left out until the server has given an id, unlike the members that fall back to an empty text
  // or 0.
  if (StringUtil::hasText(event.ev_mid)) out["e_mid"] = *event.ev_mid;
  out["s_account_id"] = event.u_id.value_or(0);
  out["e_contents"] = UrlGlobal::encodeUrl(event.ev_content.value_or(""));
  out["e_start"] = event.ev_start_date.value_or("");
  if (StringUtil::hasText(event.ev_end_date)) out["e_end"] = *event.ev_end_date;
  out["e_recurrence"] = UrlGlobal::encodeUrl(event.ev_recurrence().value_or(""));
  out["e_reminder"] = UrlGlobal::encodeUrl(event.ev_reminder().value_or(""));
  out["e_info"] = UrlGlobal::encodeUrl(event.ev_info().value_or(""));
  out["e_status"] = event.ev_status.value_or(0);
  out["e_type"] = event.ev_type.value_or(0);
  out["created_at"] = event.ev_cdate.value_or("");
  out["updated_at"] = event.ev_mdate.value_or("");
  out["e_last_time"] = event.ev_stime.value_or(0);
  return out.dump();
}

// The index rows are copied into the callback, so diffIndex does not depend on `part` outliving
// this call. waiting_ is emptied first because askReceipts fills it anew for this run.
void SyncEventService::startSync(std::optional<std::int64_t> timestamp, const SyncIndex::EventIndexResp& part) {
  runTimestamp_ = timestamp;
  downloaded_ = 0;
  uploaded_ = 0;
  waiting_.clear();
  // The events still holding an upload whose answer never came are settled first: sent
  // again whole from the version it was made from, such an upload, stored already, would
  // take back what another device changed since.
  askReceipts(
      "event", events_.getAllEvents(/*includeDeleted=*/true),
      [](const EventTable& event) {
        return StringUtil::hasText(event.ev_unique_id) ? event.ev_unique_id : std::nullopt;
      },
      port_, &SyncEventService::readUploadRow,
      [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); }, waiting_,
      [this, rows = std::make_shared<std::vector<SyncIndex::EventIndex>>(part.list)] { diffIndex(*rows); });
}

void SyncEventService::diffIndex(const std::vector<SyncIndex::EventIndex>& rows) {
  // What goes up is fixed first, and starts going up at once.
  uploadList_.clear();
  // Ids stay here for the whole run, even once confirmed, because a download reply may arrive
  // after the confirmation with an older copy.
  uploading_.clear();
  std::map<std::string, std::int64_t> serverTimes;
  for (const auto& row : rows) {
    // A row without a time counts as 0, and the last row wins when an id is repeated.
    if (StringUtil::hasText(row.e_cid)) serverTimes[*row.e_cid] = row.e_last_time.value_or(0);
  }
  for (const auto& event : events_.getAllEvents(/*includeDeleted=*/true)) {
    if (!StringUtil::hasText(event->ev_unique_id) || waiting_.count(*event->ev_unique_id) != 0) continue;
    const bool upload =
        needsUpload(event->ev_mtime.value_or(false), serverTimes, *event->ev_unique_id, event->ev_stime.value_or(0));
    if (upload && uploading_.insert(*event->ev_unique_id).second) uploadList_.push_back(*event->ev_unique_id);
  }
  // With nothing to send no upload page runs, so the count is set here.
  if (uploadList_.empty()) {
    syncResult_.lastUploadCount = 0;
  } else {
    uploadPage(0);
  }

  // An event going up is not fetched: the upload wins over the server's older copy.
  downloadList_.clear();
  std::set<std::string> listed;
  for (const auto& row : rows) {
    // Both ids are needed: the client's to find the local event, the server's to fetch it.
    if (!StringUtil::hasText(row.e_cid) || !StringUtil::hasText(row.e_mid) || uploading_.count(*row.e_cid) != 0 ||
        waiting_.count(*row.e_cid) != 0) {
      continue;
    }
    const auto local = events_.getEventByUniqueId(*row.e_cid);
    // With a local time of 100, a row at 100 is skipped and one at 120 is fetched. An event not
    // held locally is fetched whatever its time.
    if (local && local->ev_stime.value_or(0) >= row.e_last_time.value_or(0)) continue;
    if (listed.insert(*row.e_mid).second) downloadList_.push_back(*row.e_mid);
  }
  // Called for an empty list too, since page 0 then goes straight to settle().
  downloadPage(0);
}

// Were kPageSize 50, 120 ids would give pages starting at 0, 50 and 100; page 3 would start at
// 150, past the end, and finish the download.
void SyncEventService::downloadPage(std::size_t page) {
  const std::size_t start = page * kPageSize;
  if (start >= downloadList_.size()) {
    syncResult_.lastDownloadCount = downloaded_;
    settle();
    return;
  }
  Logger::debug(log_topic::kSync, "SyncEvent ==> _downloadEvent left count = {}, page = {}", downloadList_.size() - start,
                page);
  const std::size_t end = std::min(downloadList_.size(), start + kPageSize);
  pageKeys_.clear();
  for (std::size_t i = start; i < end; ++i) pageKeys_.ask(downloadList_[i]);
  Json body = Json::object();
  body["emid"] = Json(std::vector<std::string>(downloadList_.begin() + static_cast<std::ptrdiff_t>(start),
                                               downloadList_.begin() + static_cast<std::ptrdiff_t>(end)));
  if (auto ids = SyncIndexService::groupSubAccountIds()) body["s_account_id"] = std::move(*ids);
  postDownload<EventDownload>(
      "api/event/v1/download", std::move(body), &SyncEventService::readDownload,
      [this](const EventDownload& download) {
        // Counted before the checks below, so an event that is skipped to keep the local one still
        // counts as received.
        if (download.e_mid) pageKeys_.take(*download.e_mid);
        auto event = download.toEventTable();
        // An event edited here since the run began keeps the edit; it goes up next run. One
        // waiting for the word on its upload is not replaced either.
        const auto local = StringUtil::hasText(event->ev_unique_id) ? events_.getEventByUniqueId(*event->ev_unique_id) : nullptr;
        if (local && (local->ev_mtime.value_or(false) || uploading_.count(*event->ev_unique_id) != 0 ||
                      waiting_.count(*event->ev_unique_id) != 0)) {
          return;
        }
        events_.stageDownloaded(event, staged_);
      },
      [this, page](const ReadPage<EventDownload>& read) {
        endDownloadPage(pageKeys_.received(), read.entries, pageKeys_.asked(), /*exact=*/true,
                        "SyncEvent ==> _downloadEvent", [this, page] { downloadPage(page + 1); });
      });
}

SyncEventService::ReadPage<EventDownload> SyncEventService::readDownload(Json payload) {
  return readEach<EventDownload>(payload, "an unreadable event");
}

void SyncEventService::uploadPage(std::size_t page) {
  nextUploadPage(
      uploadList_, page, "SyncEvent ==> _uploadEvent",
      [this](const std::string& id) -> std::optional<std::string> {
        const auto event = events_.getEventByUniqueId(id);
        // An event gone since the list was made has no text to send. The text is built now, so
        // edits made since diffIndex go up with it.
        if (!event) return std::nullopt;
        return uploadText(*event);
      },
      port_.wireKey,
      [this](std::size_t page, std::map<std::string, std::string> sent, Json records) {
        std::optional<Json> ids = markSent(sent, events_.writeBatch(), port_);
        // Without ids nothing is posted, and no later upload page is started from here.
        if (!ids) return;
        Json body = Json::object();
        body["notification"] = "server2";
        body["version"] = versionText();
        body["edata"] = std::move(records);
        body["upload_ids"] = std::move(*ids);
        // The sent texts travel with the request, so the answer is checked against what this page
        // carried and not against events edited meanwhile.
        postPage("api/event/v1/upload", std::move(body),
                 [this, page, sent = std::move(sent)](const Json& payload) mutable {
                   applyUpload(page, std::move(sent), payload);
                 });
      });
}

std::optional<SyncEventService::UploadRow> SyncEventService::readUploadRow(const Json& row, std::string* error) {
  WireField field(row, error);
  const auto cid = field.text("e_cid");
  UploadRow values{cid.value_or(""), field.text("e_mid"), field.integer("e_last_time"), field.integer("e_type")};
  // Only the client id is required, as nothing else ties the row to a local event.
  if (!field.ok() || values.key.empty()) return std::nullopt;
  return values;
}

void SyncEventService::confirmUpload(const UploadRow& row, const std::string& sentText) {
  const auto event = events_.getEventByUniqueId(row.key);
  if (!event) return;
  // Compared before the assignments below, because the server id, time and type are part of the
  // text. On a first upload, setting ev_mid earlier would add e_mid and make an untouched event
  // look edited.
  const bool unchanged = uploadText(*event) == sentText;
  event->ev_stime = row.time;
  if (row.mid) event->ev_mid = row.mid;
  if (row.type) event->ev_type = row.type;  // without one the local type stays
  // An edit made while the upload was under way keeps the flag and goes up in a later run.
  if (unchanged) event->ev_mtime = false;
  // Dropped before the save, so the stored event no longer counts as waiting for an answer.
  SentUpload<EventTable>::drop(*event);
  events_.updateAndSaveEvent(event, {.bReminder = false, .bUpdate = false});
}

// The next page goes up only when confirmUploads accepts this reply; otherwise the upload chain
// ends here.
void SyncEventService::applyUpload(std::size_t page, std::map<std::string, std::string> sent, const Json& payload) {
  if (confirmUploads(payload, std::move(sent), "SyncEvent ==> _uploadEvent", &SyncEventService::readUploadRow,
                     [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); })) {
    uploadPage(page + 1);
  }
}

}  // namespace moravin
