// The events' part of a sync run (normal events, reminders and countdowns, deleted ones
// as records of status 2). Events are matched by the client's id and fetched by the
// server's. The upload starts at once, beside the download; an event this run uploads
// is never downloaded over, so the newest edit wins. Downloaded events replace the
// local ones whole (with their occurrences and reminders, through the event service).
// A confirmation clears the modified flag only when the event still is what was sent.
// Permanent service; UI thread only.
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
  void downloadPage(std::size_t page);
  // Reads a download reply (off the UI thread: uses nothing but its input).
  [[nodiscard]] static ReadPage<EventDownload> readDownload(Json payload);
  void uploadPage(std::size_t page);
  void applyUpload(std::size_t page, std::map<std::string, std::string> sent, const Json& payload);

  CalendarEventService& events_;
  std::vector<std::string> uploadList_;  // unique ids
  std::set<std::string> uploading_;
  std::vector<std::string> downloadList_;  // server ids
  RecordBox<EventTable>::Entries staged_;  // the download page being taken in
  PageKeys<std::string> pageKeys_;         // the server ids it asked for and brought
};

}  // namespace moravin
