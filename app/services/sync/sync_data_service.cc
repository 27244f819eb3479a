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


std::string keyText(const SyncDataService::Key& key, char separator) {
  return key.first + separator + std::to_string(key.second);
}

}  // namespace

SyncDataService::SyncDataService(CalendarDataService& data)
    : SyncDataEngine(ESyncType::data, kTimestampKey), data_(data) {
  setPageSaver([this](WriteDone done) { data_.saveStaged(staged_, std::move(done)); });
}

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

void SyncDataService::startSync(std::optional<std::int64_t> timestamp, const SyncIndex::DataIndexResp& part) {
  runTimestamp_ = timestamp;
  downloaded_ = 0;
  uploaded_ = 0;
  diffIndexUpload(part.list);
  diffIndexDownload(part.list);
}

void SyncDataService::diffIndexUpload(const std::vector<SyncIndex::DataIndex>& rows) {
  uploadList_.clear();
  std::map<Key, std::int64_t> serverTimes;
  for (const auto& row : rows) {
    if (!row.cd_unique_id || row.cd_unique_id->empty()) continue;
    serverTimes[{*row.cd_unique_id, row.s_account_id.value_or(0)}] = row.cd_mdtoken.value_or(0);
  }
  for (const auto& item : data_.getAllSubsItems()) {
    if (!item->it_unique_id || item->it_unique_id->empty()) continue;
    Key key{*item->it_unique_id, item->u_id.value_or(0)};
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
    const auto local = data_.getItemByUniqueIdUid(key.first, key.second);
    if (local && local->it_stime.value_or(0) >= row.cd_mdtoken.value_or(0)) continue;
    if (listed.insert(key).second) downloadList_.push_back(std::move(key));
  }
  askBases();
}

std::shared_ptr<ItemTable> SyncDataService::sentRecord(const std::string& text) {
  const auto sent = DataDownload::fromJson(Json::parse(text, nullptr, false));
  return sent ? sent->toItemTable() : nullptr;
}

void SyncDataService::askBases() {
  // A day flagged here without a base (stored before bases were kept) would be merged
  // with its download line by line without knowing which side changed what: the
  // version its edit was made from is asked for by its server time. A day never synced
  // has none to ask for: its edit was made from nothing. A day whose last upload was
  // never answered asks for every kept version: the one holding what went up, when the
  // service stored it, is what the edit here stands on now, even when another device
  // changed the day since.
  asking_.clear();
  for (const Key& key : downloadList_) {
    const auto local = data_.getItemByUniqueIdUid(key.first, key.second);
    if (!local || !local->it_mtime.value_or(false)) continue;
    if (SyncedBase<ItemTable>::unanswered(*local, &sentRecord)) {
      asking_.push_back({key, std::nullopt});
    } else if (!local->it_synced && local->it_stime.value_or(0) > 0) {
      asking_.push_back({key, local->it_stime});
    }
  }
  askEach(
      asking_.size(),
      [this](std::size_t i) {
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
        const auto item = data_.getItemByUniqueIdUid(asking_[i].key.first, asking_[i].key.second);
        if (item && SyncedBase<ItemTable>::takeFrom(*item, *versions, &sentRecord)) {
          data_.updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
        }
      },
      [this] { downloadPage(0); });
}

void SyncDataService::downloadPage(std::size_t page) {
  const std::size_t start = page * kPageSize;
  if (start >= downloadList_.size()) {
    syncResult_.lastDownloadCount = downloaded_;
    if (uploadList_.empty()) {
      syncResult_.lastUploadCount = 0;
    } else {
      deviceId_ = DeviceUtil::getDeviceId();
      uploadPage(0);
    }
    settle();
    return;
  }
  Logger::debug(log_topic::kSync, "SyncData ==> _downloadData left count = {}, page = {}", downloadList_.size() - start, page);
  const std::size_t end = std::min(downloadList_.size(), start + kPageSize);
  pageKeys_.clear();
  Json keys = Json::array();
  for (std::size_t i = start; i < end; ++i) {
    pageKeys_.ask(downloadList_[i]);
    keys.push_back(keyText(downloadList_[i], '-'));
  }
  Json body = Json::object();
  body["jid"] = std::move(keys);
  if (auto ids = SyncIndexService::groupSubAccountIds()) body["s_account_id"] = std::move(*ids);
  postDownload<DataDownload>(
      "api/data/v2/download", std::move(body), &SyncDataService::readDownload,
      [this](const DataDownload& download) {
        auto item = download.toItemTable();
        if (!item->it_unique_id || item->it_unique_id->empty()) return;
        // Extras are stored but only the asked keys count, each once.
        pageKeys_.take({*item->it_unique_id, item->u_id.value_or(0)});
        // The service holding what an unanswered upload sent: the edit here is merged
        // against that, as if the answer had come.
        const auto local = data_.getItemByUniqueIdUid(*item->it_unique_id, item->u_id.value_or(0));
        if (local && local != item) SyncedBase<ItemTable>::takeSent(*local, *item, &sentRecord);
        data_.stageDownloaded(item, staged_);
      },
      [this, page](const ReadPage<DataDownload>& read) {
        endDownloadPage(pageKeys_.received(), read.entries, pageKeys_.asked(), /*exact=*/false,
                        "SyncData ==> _downloadData", [this, page] { downloadPage(page + 1); });
      });
}

SyncDataService::ReadPage<DataDownload> SyncDataService::readDownload(Json payload) {
  ReadPage<DataDownload> page;
  const Json* list = replyList(payload);
  if (list == nullptr) return page;
  page.listed = true;
  page.entries = list->size();
  for (const Json& entry : *list) {
    WireField field(entry, &page.error);
    const Json* current = field.value("cd_data_curr", [](const Json& v) { return v.is_object(); }, "an object");
    const Json* record = current == nullptr ? nullptr
                                            : WireField(*current, &page.error).value(
                                                  "json_data", [](const Json& v) { return v.is_object(); }, "an object");
    if (!page.error.empty()) return page;
    if (record == nullptr) continue;  // no record: nothing stored, nothing counted
    std::optional<DataDownload> download = DataDownload::fromJson(*record, &page.error);
    if (!download) {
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
        const auto item = data_.getItemByUniqueIdUid(key.first, key.second);
        if (!item) return std::nullopt;
        return uploadText(*item, deviceId_);
      },
      [this](std::size_t page, std::map<Key, std::string> sent, Json records) {
        const auto find = [this](const Key& key) { return data_.getItemByUniqueIdUid(key.first, key.second); };
        const auto save = [this](const std::shared_ptr<ItemTable>& item) {
          data_.updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
        };
        // Named by the key the service keeps a day under, as a history request names it.
        Json unanswered = unansweredUploads(sent, find, &sentRecord, [](const Key& key) { return keyText(key, '-'); });
        if (!markSent(sent, data_.writeBatch(), find, save)) return;
        Json body = Json::object();
        body["notification"] = "server2";
        body["version"] = versionText();
        body["jdata"] = std::move(records);
        if (!unanswered.empty()) body["unanswered_uploads"] = std::move(unanswered);
        postPage("api/data/v1/upload", std::move(body),
                 [this, page, sent = std::move(sent)](const Json& payload) mutable {
                   applyUpload(page, std::move(sent), payload);
                 });
      });
}

void SyncDataService::applyUpload(std::size_t page, std::map<Key, std::string> sent, const Json& payload) {
  struct Row {
    Key key;
    std::optional<std::int64_t> mdtoken;
  };
  const auto readRow = [](const Json& row, std::string* error) -> std::optional<Row> {
    WireField field(row, error);
    const auto unique = field.text("cd_unique_id");
    const auto mdtoken = field.integer("cd_mdtoken");
    const auto uid = field.integer("u_id");
    (void)field.integer("pj_id");
    (void)field.integer("result");
    (void)field.integer("errorid");
    if (!field.ok() || !unique || unique->empty()) return std::nullopt;
    return Row{{*unique, uid.value_or(0)}, mdtoken};
  };
  const auto confirm = [this](const Row& row, const std::string& sentText) {
    const auto item = data_.getItemByUniqueIdUid(row.key.first, row.key.second);
    if (!item) return;
    // An edit saved since the page was sent keeps its flag: it goes up next time.
    SyncedBase<ItemTable>::confirm(*item, row.mdtoken, uploadText(*item, deviceId_) == sentText,
                                   [&sentText] { return sentRecord(sentText); });
    data_.updateAndSaveItem(item, {.bHistory = true, .bMerge = false, .bUpdate = false});
  };
  if (confirmUploads(payload, std::move(sent), "SyncData ==> _uploadData", readRow, confirm)) uploadPage(page + 1);
}

}  // namespace moravin
