/*
 * Loads the earlier versions of one calendar item, from the cloud and from the item's own
 * it_history, and restores one or deletes them. parseParams comes first: it picks the item and its
 * local versions and starts getHistory, which merges them with the server's reply and calls update
 * after setting the status. Without an item, loading does nothing and restoring or deleting
 * reports failure. Both of these work on a copy of the item, which replaces dayItem_ only after it
 * has been saved.
 */
#include "modules/history/controllers/history_list_controller.h"

#include "modules/editor/controllers/editor_save.h"
#include "modules/history/controllers/history_merge.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/record_stamp.h"
#include "services/sync/history_download.h"
#include "services/sync/sync_service.h"
#include "utils/logger.h"
#include "utils/object_util.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "history";

// Passes the request on to HistoryDownload and converts its error numbers to the long long form
// the controller's callbacks take.
void downloadFromCloud(const ItemTable& item, std::function<void(HistoryListController::Versions)> onVersions,
                       std::function<void(long long, long long, std::string)> onError,
                       Glib::RefPtr<Gio::Cancellable> cancellable) {
  HistoryDownload::requestDataHistory(
      item, std::move(onVersions),
      [onError = std::move(onError)](std::int64_t result, std::int64_t errorid, const std::string& desc) {
        onError(result, errorid, desc);
      },
      std::move(cancellable));
}

// Posts the id as a list even though there is one item: for id "a1" and no sub-account service the
// body is {"jid":["a1"],"s_account_id":0}. A successful reply counts as done whatever it contains.
void deleteOnCloud(const ItemTable& item, std::function<void()> onDone,
                   std::function<void(long long, long long, std::string)> onError,
                   Glib::RefPtr<Gio::Cancellable> cancellable) {
  auto* subs = SubAccountService::maybe();
  nlohmann::ordered_json body = {{"jid", nlohmann::ordered_json::array({item.it_unique_id.value_or("")})},
                                 {"s_account_id", subs != nullptr ? subs->currentSubAccount() : 0}};
  BaseClient::requestWithSyncCookie<nlohmann::ordered_json>(
      UrlGlobal::getApiDataHost() + "api/data/v1/delhistory", RequestType::post,
      [onError = std::move(onError)](std::int64_t result, std::int64_t errorid, const std::string& desc) {
        onError(result, errorid, desc);
      },
      [onDone = std::move(onDone)](std::optional<nlohmann::ordered_json>) { onDone(); }, std::move(body), nullptr,
      std::move(cancellable));
}

}  // namespace

// An empty download or remove function is replaced by the cloud request above, so a caller can
// supply its own and run without the network.
HistoryListController::HistoryListController(Download download, Delete remove, std::function<bool()> isSignedIn)
    : download_(std::move(download)), isSignedIn_(std::move(isSignedIn)), remove_(std::move(remove)) {
  // The requests die with the page: a late reply changes nothing.
  if (!download_) {
    download_ = [this](const ItemTable& item, auto onVersions, auto onError) {
      downloadFromCloud(item, std::move(onVersions), std::move(onError), lifetime().cancellable());
    };
  }
  if (!remove_) {
    remove_ = [this](const ItemTable& item, auto onDone, auto onError) {
      deleteOnCloud(item, std::move(onDone), std::move(onError), lifetime().cancellable());
    };
  }
}

// A function given to the constructor decides alone; otherwise a missing auth service counts as
// signed out.
bool HistoryListController::signedIn() const {
  if (isSignedIn_) return isSignedIn_();
  auto* auth = AuthService::maybe();
  return auth != nullptr && auth->isSignedIn();
}

void HistoryListController::parseParams(const std::string& uniqueId) {
  // An empty id keeps the item and versions already loaded and starts no request.
  if (uniqueId.empty()) return;
  auto* data = CalendarDataService::maybe();
  dayItem_ = data != nullptr ? data->getItemByUniqueId(uniqueId) : nullptr;
  // Cleared even when the id is not found, so that versions of an earlier item are not merged into
  // another one's history.
  localVersions_.clear();
  if (dayItem_) {
    auto* subs = SubAccountService::maybe();
    const std::int64_t current = subs != nullptr ? subs->currentSubAccount() : 0;
    for (const auto& version : localHistory<ItemTable>(dayItem_->it_history.value_or(""), uniqueId)) {
      // Keeps the versions of the current sub-account; a version without u_id counts as account 0.
      // With current 0, a missing u_id stays and a u_id of 7 is dropped.
      if (version->u_id.value_or(0) == current) localVersions_.push_back(version);
    }
  }
  getHistory();
}

// Gives mergeHistory the server's list first, along with readers for it_mdate and it_stime that
// turn a missing value into "" or 0, so incomplete versions can still be merged.
HistoryListController::Versions HistoryListController::merge(const Versions& server, const Versions& local) {
  return mergeHistory(
      server, local, [](const ItemTable& v) { return v.it_mdate.value_or(""); },
      [](const ItemTable& v) { return v.it_stime.value_or(0); });
}

void HistoryListController::getHistory() {
  if (!dayItem_ || dayItem_->it_unique_id.value_or("").empty()) return;
  if (!signedIn()) {
    // Nothing to ask the cloud for: the versions kept here are the history.
    versions_ = merge({}, localVersions_);
    status = ApiCallStatus::success;
    update();
    return;
  }
  // Set before the request goes out, so that even a reply delivered at once leaves success or
  // error as the final status, not loading.
  status = ApiCallStatus::loading;
  update();
  download_(
      *dayItem_,
      lifetime().wrap<Versions>([this](Versions server) {
        // The list is filled before the status changes and update is called, so whoever is
        // notified finds versions that match the status.
        versions_ = merge(server, localVersions_);
        status = ApiCallStatus::success;
        update();
      }),
      lifetime().wrap<long long, long long, std::string>([this](long long result, long long errorid,
                                                                std::string desc) {
        Logger::warning(kTopic, "getHistory Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, desc);
        // The versions kept here are still worth showing.
        versions_ = merge({}, localVersions_);
        // An error status therefore does not mean an empty list: local versions may be there to
        // show beside it.
        status = ApiCallStatus::error;
        update();
      }));
}

bool HistoryListController::recoverHistory(const ItemTable& version) {
  auto* data = CalendarDataService::maybe();
  if (!dayItem_ || data == nullptr) return false;
  // Changing a copy leaves dayItem_ as it was if the save fails. Content, colour and appinfo come
  // from the old version; the id and it_history stay those of the current item.
  auto item = std::make_shared<ItemTable>(*dayItem_);
  item->it_content = version.it_content;
  item->it_bgcolor = version.it_bgcolor;
  item->it_appinfo = version.it_appinfo;
  // The stamp is worked out from the item's present it_mdate and the clock, not from the old
  // version's date, because restoring is a new edit of the item.
  item->it_mdate =
      RecordStamp::utcTextAfter(dayItem_->it_mdate.value_or(""), RecordStamp::toDateTime(RecordClock::now()));
  item->it_mtime = true;
  if (!data->updateAndSaveItem(item)) {
    EditorSave::showSaveFailed();
    return false;
  }
  // A second restore then starts from the saved item and its new stamp.
  dayItem_ = item;
  // Sync is asked for only after the local save; without a sync service the restore still counts
  // as done.
  if (auto* sync = SyncService::maybe()) sync->needSync(ESyncType::data, true);
  return true;
}

// Signed in, the cloud history goes first and the local one only after the server has agreed, so a
// failed request leaves the local versions in place. Signed out, only the local step runs. The
// outcome is reported through done.
void HistoryListController::deleteHistory(std::function<void(bool)> done) {
  auto* data = CalendarDataService::maybe();
  if (!dayItem_ || data == nullptr) {
    done(false);
    return;
  }
  // Only a local history written empty counts as deleted.
  auto emptyLocal = [this, data, done] {
    // The copy is made when this runs, not when the request is sent, so a version restored while
    // waiting for the reply is kept.
    auto item = std::make_shared<ItemTable>(*dayItem_);
    item->it_history = "";
    if (!data->updateAndSaveItem(item, {.bHistory = false})) {
      EditorSave::showSaveFailed();
      done(false);
      return;
    }
    dayItem_ = item;
    ToastUtil::success(LanguageService::tr("deleteSuccess"));
    done(true);
  };
  if (!signedIn()) {
    emptyLocal();
    return;
  }
  remove_(
      *dayItem_,
      lifetime().wrap<>(emptyLocal),
      lifetime().wrap<long long, long long, std::string>([done](long long result, long long errorid,
                                                                std::string desc) {
        // Nothing local has been touched at this point, so the deletion can simply be tried again.
        Logger::warning(kTopic, "deleteHistory Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, desc);
        ToastUtil::requestError("deleteHistory", errorid, desc);
        done(false);
      }));
}

}  // namespace moravin
