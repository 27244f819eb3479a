// The events' part of a sync run (normal events, reminders and countdowns, deleted ones
// as records of status 2). Events are matched by the client's id and fetched by the
// server's. The upload starts at once, beside the download; an event this run uploads
// is never downloaded over, so the newest edit wins. Downloaded events replace the
// local ones whole (with their occurrences and reminders, through the event service).
// A confirmation clears the modified flag only when the event still is what was sent.
// What a page sends is kept with its events, with an id per event, until its answer
// comes; when it never does, the next run asks the service first whether it stored that
// upload and takes its word as the answer, as the day items do (an event sent again
// whole from an older version would take back another device's later change). Permanent
// service; UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/sync/event_download.h"
#include "services/sync/sync_engine.h"
#include "storage/hive_db/record_box.h"

namespace moravin {

class CalendarEventService;

class SyncEventService final : public Controller, public SyncEventEngine, public Registered<SyncEventService> {
 public:
  static constexpr const char* kTimestampKey = "last_sync_event_timestamp";

  // `events` outlives the service.
  explicit SyncEventService(CalendarEventService& events);

  void startSync(std::optional<std::int64_t> timestamp, const SyncIndex::EventIndexResp& part) override;

  [[nodiscard]] std::int64_t lastSyncEventTs() const { return lastSyncTs(); }

  // The event as an upload sends it: the JSON text of its record, members in wire order.
  [[nodiscard]] static std::string uploadText(const EventTable& event);

 private:
  // Fixes what goes up and starts it, then what comes down, once each unanswered upload
  // is settled.
  void diffIndex(const std::vector<SyncIndex::EventIndex>& rows);
  void downloadPage(std::size_t page);
  // Reads a download reply (off the UI thread: uses nothing but its input).
  [[nodiscard]] static ReadPage<EventDownload> readDownload(Json payload);
  void uploadPage(std::size_t page);
  void applyUpload(std::size_t page, std::map<std::string, std::string> sent, const Json& payload);
  // A row of an upload's reply (or of a receipt): the event, its server id, the server
  // time confirmed and its type.
  struct UploadRow {
    std::string key;  // e_cid
    std::optional<std::string> mid;
    std::optional<std::int64_t> time;
    std::optional<std::int64_t> type;
  };
  [[nodiscard]] static std::optional<UploadRow> readUploadRow(const Json& row, std::string* error);
  // The event's upload of `sentText` is stored, as `row` says.
  void confirmUpload(const UploadRow& row, const std::string& sentText);

  CalendarEventService& events_;
  std::vector<std::string> uploadList_;  // unique ids
  std::set<std::string> uploading_;
  std::vector<std::string> downloadList_;  // server ids
  // The events left out of this run for want of the service's word on their last upload.
  std::set<std::string> waiting_;
  RecordPort<std::string, EventTable> port_;
  RecordBox<EventTable>::Entries staged_;  // the download page being taken in
  PageKeys<std::string> pageKeys_;         // the server ids it asked for and brought
};

}  // namespace moravin
