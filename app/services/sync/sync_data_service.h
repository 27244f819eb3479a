// The day items' part of a sync run. From the index rows and the local items of every
// sub-account it fixes what to upload (modified here, or newer here than the server's
// row) before anything is downloaded, then downloads what the server holds newer or
// this device lacks, page by page, merged into the stored items by the data service,
// then uploads its list page by page and confirms each record with the server time of
// the reply. Items are keyed by (unique id, sub-account) throughout. A confirmation
// clears the modified flag only when the item still is what was sent; an item saved
// again since keeps it, made from what was sent (SyncedBase::confirm). What a page sends
// is kept with its records, on the disk, with an id per record, until its answer comes:
// when it never does, the next run first asks the service whether it stored that upload
// (SyncEngineBase::askReceipts) and takes its word as the answer; an item left without
// one waits for a later run. Permanent service; UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/sync/data_download.h"
#include "services/sync/sync_engine.h"
#include "storage/hive_db/record_box.h"

namespace moravin {

class CalendarDataService;

class SyncDataService final : public Controller, public SyncDataEngine, public Registered<SyncDataService> {
 public:
  static constexpr const char* kTimestampKey = "last_sync_data_timestamp";

  // (unique id, sub-account)
  using Key = std::pair<std::string, std::int64_t>;

  // `data` outlives the service.
  explicit SyncDataService(CalendarDataService& data);

  void startSync(std::optional<std::int64_t> timestamp, const SyncIndex::DataIndexResp& part) override;

  [[nodiscard]] std::int64_t lastSyncDataTs() const { return lastSyncTs(); }

  // The item as an upload sends it: the JSON text of its record, members in wire order.
  [[nodiscard]] static std::string uploadText(const ItemTable& item, const std::string& deviceId);

 private:
  // Fixes what goes up and what comes down, once each unanswered upload is settled.
  void diffIndex(const std::vector<SyncIndex::DataIndex>& rows);
  void diffIndexUpload(const std::vector<SyncIndex::DataIndex>& rows);
  void diffIndexDownload(const std::vector<SyncIndex::DataIndex>& rows);
  // Asks for the bases the download is about to need, then downloads.
  void askBases();
  void downloadPage(std::size_t page);
  // Reads a download reply (off the UI thread: uses nothing but its input).
  [[nodiscard]] static ReadPage<DataDownload> readDownload(Json payload);
  void uploadPage(std::size_t page);
  void applyUpload(std::size_t page, std::map<Key, std::string> sent, const Json& payload);
  // A row of an upload's reply (or of a receipt): the day and the server time confirmed.
  struct UploadRow {
    Key key;
    std::optional<std::int64_t> time;
  };
  [[nodiscard]] static std::optional<UploadRow> readUploadRow(const Json& row, std::string* error);
  // The day's upload of `sentText` is stored, as `row` says.
  void confirmUpload(const UploadRow& row, const std::string& sentText);
  // The record an upload text sends (nullptr when unreadable).
  [[nodiscard]] static std::shared_ptr<ItemTable> sentRecord(const std::string& text);

  CalendarDataService& data_;
  std::vector<Key> uploadList_;
  std::vector<Key> downloadList_;
  // Of downloadList_, the days flagged here without the base their edit was made from,
  // and the server time of the version asked for.
  struct Asking {
    Key key;
    std::int64_t time;
  };
  std::vector<Asking> asking_;
  // The days left out of this run for want of the service's word on their last upload.
  std::set<Key> waiting_;
  RecordPort<Key, ItemTable> port_;
  std::string deviceId_;
  RecordBox<ItemTable>::Entries staged_;  // the download page being taken in
  PageKeys<Key> pageKeys_;                // what the page asked for and brought
};

}  // namespace moravin
