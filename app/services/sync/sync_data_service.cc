/*
 * Syncs day items with the server in a fixed order: unanswered uploads are settled first, then the
 * server's index is compared with the local days, newer days are downloaded page by page, and
 * changed days are uploaded last. startSync begins this chain and each step starts the next from
 * its reply. A day is identified throughout by its unique id and account id, with a missing
 * account read as 0. The steps share downloadList_ and uploadList_, and days in waiting_, whose
 * earlier upload is still unsettled, are left out of both.
 */
#include "services/sync/sync_data_service.h"

#include <algorithm>
#include <utility>

#include "net/url_global.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/synced_base.h"
#include "services/sync/data_download.h"
#include "services/sync/history_download.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/wire_field.h"
#include "utils/device_util/device_util.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {


// Joins the two halves of a key: ("abc", 7) with '-' gives "abc-7".
std::string keyText(const SyncDataService::Key& key, char separator) {
  return key.first + separator + std::to_string(key.second);
}

// The key the service keeps a day under, as a history request names it.
std::string wireKey(const SyncDataService::Key& key) { return keyText(key, '-'); }

}  // namespace

// port_ gives the shared engine code its way to name, find and save a day. Its functions and the
// page saver capture `this`, so the service must stay at one address while they are in use.
SyncDataService::SyncDataService(CalendarDataService& data)
    : SyncDataEngine(ESyncType::data, kTimestampKey),
      data_(data),
      port_{&wireKey, [this](const Key& key) { return data_.getItemByUniqueIdUid(key.first, key.second); },
            [this](const std::shared_ptr<ItemTable>& item) {
              data_.updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
            }} {
  // Downloaded days gather in staged_ and are written together through this saver, not one by one
  // as they are read.
  setPageSaver([this](WriteDone done) { data_.saveStaged(staged_, std::move(done)); });
}

// Builds the record sent for a day, and also the text confirmUpload compares to find out whether
// the day was edited after sending. It must therefore depend on nothing but the item and the
// device id: a clock value, for instance, would make each confirmed day look edited. Absent fields
// are written as "" or 0, so a change from absent to empty does not show as an edit.
std::string SyncDataService::uploadText(const ItemTable& item, const std::string& deviceId) {
  Json out = Json::object();
  out["sDeviceID"] = deviceId;
  out["uType"] = 0;
  out["sUniqueID"] = item.it_unique_id.value_or("");
  out["s_account_id"] = item.u_id.value_or(0);
  out["lnItemId"] = item.it_id.value_or(0);
  out["lnUserId"] = item.u_id.value_or(0);
  out["lnProjectId"] = item.pj_id.value_or(0);
  out["sContent"] = UrlGlobal::encodeUrl(item.it_content.value_or(""));
  out["sBgColor"] = item.it_bgcolor.value_or("");
  out["sAppInfo"] = UrlGlobal::encodeUrl(item.it_appinfo.value_or(""));
  out["sCDate"] = item.it_cdate.value_or("");
  out["sMDate"] = item.it_mdate.value_or("");
  out["nSTime"] = item.it_stime.value_or(0);
  return out.dump();
}

// The index rows are copied into a shared vector because the comparison runs from a callback, when
// `part` may no longer exist.
void SyncDataService::startSync(std::optional<std::int64_t> timestamp, const SyncIndex::DataIndexResp& part) {
  runTimestamp_ = timestamp;
  downloaded_ = 0;
  uploaded_ = 0;
  // Set before askReceipts, since a receipt can lead to confirmUpload, which rebuilds the day's
  // text with this id.
  deviceId_ = DeviceUtil::getDeviceId();
  waiting_.clear();
  // The days still holding an upload whose answer never came are settled first: nothing
  // of them is merged or sent before the service said whether it stored that upload.
  askReceipts(
      "data", data_.getAllSubsItems(),
      [](const ItemTable& item) -> std::optional<Key> {
        // Without a unique id there is no key to ask the service about.
        if (!item.it_unique_id) return std::nullopt;
        return Key{*item.it_unique_id, item.u_id.value_or(0)};
      },
      port_, &SyncDataService::readUploadRow,
      [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); }, waiting_,
      [this, rows = std::make_shared<std::vector<SyncIndex::DataIndex>>(part.list)] { diffIndex(*rows); });
}

void SyncDataService::diffIndex(const std::vector<SyncIndex::DataIndex>& rows) {
  // The upload list must be complete first: diffIndexDownload goes on to the downloads, and
  // downloadPage reads uploadList_ when it runs out of pages.
  diffIndexUpload(rows);
  diffIndexDownload(rows);
}

void SyncDataService::diffIndexUpload(const std::vector<SyncIndex::DataIndex>& rows) {
  uploadList_.clear();
  std::map<Key, std::int64_t> serverTimes;
  for (const auto& row : rows) {
    if (!row.cd_unique_id || row.cd_unique_id->empty()) continue;
    // If the index lists a key twice, the later row's time stands; a row without a time counts as
    // 0.
    serverTimes[{*row.cd_unique_id, row.s_account_id.value_or(0)}] = row.cd_mdtoken.value_or(0);
  }
  for (const auto& item : data_.getAllSubsItems()) {
    if (!item->it_unique_id || item->it_unique_id->empty()) continue;
    Key key{*item->it_unique_id, item->u_id.value_or(0)};
    // The service has not said whether it stored this day's last upload, so it is not sent again
    // in this run.
    if (waiting_.count(key) != 0) continue;
    if (needsUpload(item->it_mtime.value_or(false), serverTimes, key, item->it_stime.value_or(0))) {
      uploadList_.push_back(std::move(key));
    }
  }
}

void SyncDataService::diffIndexDownload(const std::vector<SyncIndex::DataIndex>& rows) {
  downloadList_.clear();
  std::set<Key> listed;
  for (const auto& row : rows) {
    if (!row.cd_unique_id || row.cd_unique_id->empty()) continue;
    Key key{*row.cd_unique_id, row.s_account_id.value_or(0)};
    if (waiting_.count(key) != 0) continue;
    const auto local = data_.getItemByUniqueIdUid(key.first, key.second);
    // Equal times mean the day is already here: local 100 against server 100 is skipped, against
    // 120 it is downloaded. A day not stored here is fetched whatever its time.
    if (local && local->it_stime.value_or(0) >= row.cd_mdtoken.value_or(0)) continue;
    // The set keeps a key listed twice from being asked for twice. A day may be in both lists; its
    // upload text is read after the downloads.
    if (listed.insert(key).second) downloadList_.push_back(std::move(key));
  }
  askBases();
}

// Parsing is told not to throw, so unreadable text yields a discarded value for fromJson to judge.
// The result is null when no record can be made of it.
std::shared_ptr<ItemTable> SyncDataService::sentRecord(const std::string& text) {
  const auto sent = DataDownload::fromJson(Json::parse(text, nullptr, false));
  return sent ? sent->toItemTable() : nullptr;
}

void SyncDataService::askBases() {
  // A day flagged here without a base (stored before bases were kept) would be merged
  // with its download line by line without knowing which side changed what: the
  // version its edit was made from is asked for by its server time. A day never synced
  // has none to ask for: its edit was made from nothing.
  asking_.clear();
  for (const Key& key : downloadList_) {
    const auto local = data_.getItemByUniqueIdUid(key.first, key.second);
    if (!local || !local->it_mtime.value_or(false)) continue;
    // For example, a day edited here from server time 100, with no base kept, while the index
    // offers 120: version 100 is asked for, so the merge can tell the local change from the
    // server's.
    if (!local->it_synced && local->it_stime.value_or(0) > 0) asking_.push_back({key, *local->it_stime});
  }
  askEach(
      asking_.size(),
      [this](std::size_t i) {
        // Carries just the two key fields; it stands for the day in the request and is not stored.
        ItemTable named;
        named.it_unique_id = asking_[i].key.first;
        named.u_id = asking_[i].key.second;
        return PageRequest{"api/data/v2/download", HistoryDownload::dataHistoryBody(named, asking_[i].time)};
      },
      [this](std::size_t i, const Json* payload) {
        // Not answered or unreadable: the day is merged without it, as without a kept
        // version (every line of both sides stays), and the other days go on.
        std::string error = "not answered";
        const auto versions = payload != nullptr ? HistoryDownload::readDataHistory(*payload, &error) : std::nullopt;
        if (!versions) {
          Logger::debug(log_topic::kSync, "SyncData ==> the versions of {}: {}", keyText(asking_[i].key, '-'), error);
          return;
        }
        // Looked up again by key because the reply comes later and the day may be gone by then. It
        // is saved just when a version was taken from the reply.
        const auto item = data_.getItemByUniqueIdUid(asking_[i].key.first, asking_[i].key.second);
        if (item && SyncedBase<ItemTable>::takeVersion(*item, *versions)) {
          data_.updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
        }
      },
      [this] { downloadPage(0); });
}

void SyncDataService::downloadPage(std::size_t page) {
  // If kPageSize were 50, 120 keys would go out as 50, 50 and 20; page 3 would start at 150, past
  // the end, and so turn to the uploads. An empty list does this at page 0.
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
  Logger::debug(log_topic::kSync, "SyncData ==> _downloadData left count = {}, page = {}", downloadList_.size() - start, page);
  const std::size_t end = std::min(downloadList_.size(), start + kPageSize);
  // Cleared for each page, so that the received and asked counts below concern this page alone.
  pageKeys_.clear();
  Json keys = Json::array();
  for (std::size_t i = start; i < end; ++i) {
    pageKeys_.ask(downloadList_[i]);
    keys.push_back(keyText(downloadList_[i], '-'));
  }
  Json body = Json::object();
  body["jid"] = std::move(keys);
  // Added just when the index service supplies ids; otherwise the field is left out of the
  // request.
  if (auto ids = SyncIndexService::groupSubAccountIds()) body["s_account_id"] = std::move(*ids);
  postDownload<DataDownload>(
      "api/data/v2/download", std::move(body), &SyncDataService::readDownload,
      [this](const DataDownload& download) {
        auto item = download.toItemTable();
        // A record without a unique id has no key to store it under.
        if (!item->it_unique_id || item->it_unique_id->empty()) return;
        const Key key{*item->it_unique_id, item->u_id.value_or(0)};
        // Extras are stored but only the asked keys count, each once; a day waiting for
        // the word on its upload is not merged with anything.
        pageKeys_.take(key);
        if (waiting_.count(key) == 0) data_.stageDownloaded(item, staged_);
      },
      [this, page](const ReadPage<DataDownload>& read) {
        endDownloadPage(pageKeys_.received(), read.entries, pageKeys_.asked(), /*exact=*/false,
                        "SyncData ==> _downloadData", [this, page] { downloadPage(page + 1); });
      });
}

// Turns a reply into records without touching the service's state. `listed` stays false when the
// reply holds no list, and one unreadable entry stops the reading with its error set, so the
// caller can tell a failed page from an empty one.
SyncDataService::ReadPage<DataDownload> SyncDataService::readDownload(Json payload) {
  ReadPage<DataDownload> page;
  const Json* list = replyList(payload);
  if (list == nullptr) return page;
  page.listed = true;
  // Counts all entries of the reply, including those without a record, so it can exceed the number
  // of records.
  page.entries = list->size();
  for (const Json& entry : *list) {
    WireField field(entry, &page.error);
    const Json* current = field.value("cd_data_curr", [](const Json& v) { return v.is_object(); }, "an object");
    const Json* record = current == nullptr ? nullptr
                                            : WireField(*current, &page.error).value(
                                                  "json_data", [](const Json& v) { return v.is_object(); }, "an object");
    // Tested before the missing record, so that a malformed entry is not passed over as one that
    // simply has none.
    if (!page.error.empty()) return page;
    if (record == nullptr) continue;  // no record: nothing stored, nothing counted
    std::optional<DataDownload> download = DataDownload::fromJson(*record, &page.error);
    if (!download) {
      // Supplies a text when fromJson gave none; with an empty error the page would pass for a
      // readable one.
      if (page.error.empty()) page.error = "an unreadable day item";
      return page;
    }
    page.records.push_back(std::move(*download));
  }
  return page;
}

void SyncDataService::uploadPage(std::size_t page) {
  nextUploadPage(
      uploadList_, page, "SyncData ==> _uploadData",
      [this](const Key& key) -> std::optional<std::string> {
        // The day is read when the page is built, so it includes what the downloads changed. A day
        // removed since the comparison yields no text.
        const auto item = data_.getItemByUniqueIdUid(key.first, key.second);
        if (!item) return std::nullopt;
        return uploadText(*item, deviceId_);
      },
      port_.wireKey,
      [this](std::size_t page, std::map<Key, std::string> sent, Json records) {
        // Done before the page is posted: if the answer does not come, the next startSync must
        // still find which days were sent and ask about them. Without ids nothing is posted.
        std::optional<Json> ids = markSent(sent, data_.writeBatch(), port_);
        if (!ids) return;
        Json body = Json::object();
        body["notification"] = "server2";
        body["version"] = versionText();
        body["jdata"] = std::move(records);
        body["upload_ids"] = std::move(*ids);
        // The sent texts travel with the callback because confirmUpload needs them, not the days'
        // present state, to judge the answer.
        postPage("api/data/v1/upload", std::move(body),
                 [this, page, sent = std::move(sent)](const Json& payload) mutable {
                   applyUpload(page, std::move(sent), payload);
                 });
      });
}

// Reads one row of an upload answer, and of a receipt too, so both lead to confirmUpload with the
// same kind of row.
std::optional<SyncDataService::UploadRow> SyncDataService::readUploadRow(const Json& row, std::string* error) {
  WireField field(row, error);
  const auto unique = field.text("cd_unique_id");
  const auto mdtoken = field.integer("cd_mdtoken");
  const auto uid = field.integer("u_id");
  (void)field.integer("pj_id");
  (void)field.integer("result");
  (void)field.integer("errorid");
  // Fields read above without using their value still take part in the ok() check. A missing
  // account becomes 0, as in the other keys, and a missing time is passed on as absent.
  if (!field.ok() || !unique || unique->empty()) return std::nullopt;
  return UploadRow{{*unique, uid.value_or(0)}, mdtoken};
}

void SyncDataService::confirmUpload(const UploadRow& row, const std::string& sentText) {
  const auto item = data_.getItemByUniqueIdUid(row.key.first, row.key.second);
  // The day may have been removed while the answer was on its way; there is then nothing to
  // confirm.
  if (!item) return;
  // An edit saved since the page was sent keeps its flag: it goes up next time.
  SyncedBase<ItemTable>::confirm(*item, row.time, uploadText(*item, deviceId_) == sentText,
                                 [&sentText] { return sentRecord(sentText); });
  data_.updateAndSaveItem(item, {.bHistory = true, .bMerge = false, .bUpdate = false});
}

void SyncDataService::applyUpload(std::size_t page, std::map<Key, std::string> sent, const Json& payload) {
  // The next page goes out just when confirmUploads returns true for this one, so pages are sent
  // one after another, not side by side.
  if (confirmUploads(payload, std::move(sent), "SyncData ==> _uploadData", &SyncDataService::readUploadRow,
                     [this](const UploadRow& row, const std::string& sentText) { confirmUpload(row, sentText); })) {
    uploadPage(page + 1);
  }
}

}  // namespace moravin
