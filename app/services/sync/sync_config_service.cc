/*
 * Fetches the account's configuration list, applies the items newer than the timestamps kept per
 * key in SharedPref, and uploads the automatic task delay. Fetch and upload run independently:
 * syncing_ and uploading_ allow one request of each at a time, and pendingPush_ and pendingUpload_
 * hold what comes in meanwhile. Both report to OwedSync as the settings kind, so each runStarted
 * needs exactly one runEnded, whether the request succeeds, fails or is cancelled. A fetch is
 * bound to the account state it started with, an upload to the cookie kept beside its value.
 */
#include "services/sync/sync_config_service.h"

#include <algorithm>
#include <utility>

#include "net/http/base_client.h"
#include "services/sync/owed_sync.h"
#include "services/sync/request_cancellable.h"
#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/auth/json_field.h"
#include "services/calendar/calendar_config_service.h"
#include "services/connect/connect_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {


std::string keyTimestampKey(const std::string& key) { return "scfg_" + key + "_timestamp"; }

void logFailure(const char* operation, std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
  Logger::debug(log_topic::kSync, "{} Failed: result:{}, errorid:{}, errordesc:{}", operation, result, errorid, errordesc);
}

// The account's own cookie, which the upload goes with.
std::optional<std::string> accountCookie() {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->isSignedIn()) return std::nullopt;
  return auth->currentAccount()->cookie;
}

}  // namespace

// Both services must be registered before this runs: one that is missing now is not looked for
// again, and its signal stays unconnected. An advancing generation cancels the fetch only; a
// waiting upload is checked against its cookie when it is retried.
void SyncConfigService::onInit() {
  if (AuthService* auth = AuthService::maybe()) {
    lifetime().add(auth->generation().signalAdvanced().connect([this](std::uint64_t) { cancelRequests(); }));
  }
  if (ConnectService* connect = ConnectService::maybe()) {
    lifetime().add(connect->signalOnlineChanged().connect([this](bool online) {
      if (online) retryUpload();
    }));
  }
}

std::int64_t SyncConfigService::lastSyncConfigTs() {
  return SharedPref::box().getOr<std::int64_t>(kLastSyncConfigTimestamp, 0);
}

void SyncConfigService::setLastSyncConfigTs(std::int64_t timestamp) {
  SharedPref::box().write(kLastSyncConfigTimestamp, timestamp);
}

std::int64_t SyncConfigService::getLastConfigKeyTs(const std::string& key) {
  return SharedPref::box().getOr<std::int64_t>(keyTimestampKey(key), 0);
}

void SyncConfigService::setLastConfigKeyTs(const std::string& key, std::int64_t timestamp) {
  SharedPref::box().write(keyTimestampKey(key), timestamp);
}

// With 0 kept for a key, the next item with a positive timestamp counts as newer and is applied
// again.
void SyncConfigService::clearConfigTs() {
  for (const char* key : {"user_info", "subs_info", kTaskAutoDelay, "user_sub_account", "group_sub_info"}) {
    setLastConfigKeyTs(key, 0);
  }
}

void SyncConfigService::syncConfig(std::int64_t timestamp) {
  OwedSync* owed = OwedSync::maybe();
  if (syncing_) {
    // Fetched again once the request in flight has ended; the higher push wins.
    pendingPush_ = std::max(pendingPush_.value_or(timestamp), timestamp);
    // This mark is later than the start of the run in flight, so that run's completion does not
    // clear it and the settings stay owed.
    if (owed != nullptr) owed->owe(OwedKind::settings);
    return;
  }
  const SyncAccountState startedFor = SyncAccountState::current();
  if (!startedFor.syncCookie) return;  // nobody signed in: nothing to fetch for
  // Kept until a fetch for this timestamp or a higher one succeeds, so that syncOwed() can repeat
  // it after a failure.
  owedPush_ = std::max(owedPush_, timestamp);
  if (owed != nullptr) {
    // Owed first, started second: OwedSync clears the mark only for a run that started after it.
    // Owed at moment 5 and started at 6, the run clears it on completion; the other way round, the
    // settings would stay owed after a good fetch.
    owed->owe(OwedKind::settings);
    owed->runStarted(OwedKind::settings);
  }
  syncing_ = true;
  request_ = newRequestCancellable();

  RequestOptions<nlohmann::ordered_json> options;
  options.headers.emplace_back("cookie", *startedFor.syncCookie);
  options.cancellable = request_;
  options.onSuccess = [this, startedFor, timestamp](std::optional<nlohmann::ordered_json> payload) {
    const bool current = SyncAccountState::current() == startedFor;
    if (!current) {
      Logger::debug(log_topic::kSync, "syncUserConfig: reply for another account or mode ignored");
    } else if (payload) {
      applyConfig(*payload, timestamp);
    } else {
      applyConfig(nlohmann::json::array(), timestamp);  // an empty list comes without payload
    }
    // A fetch for a lower push does not settle a higher one: if the fetch for 300 failed and one
    // for 200 succeeds, owedPush_ stays 300.
    if (current && timestamp >= owedPush_) owedPush_ = 0;
    if (OwedSync* owed = OwedSync::maybe()) {
      // Told before finishRequest(), which may start the next fetch at once; in the reverse order
      // that fetch would be counted into this run. A reply for another account or mode ends as
      // unheard, so the settings stay owed.
      owed->runEnded(OwedKind::settings, current ? RunEnd::completed : RunEnd::unheard);
    }
    finishRequest();
  };
  options.onError = [this](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    logFailure("syncUserConfig", result, errorid, errordesc);
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::settings, OwedSync::callFailure());
    finishRequest();
  };
  BaseClient::request(UrlGlobal::getApiAccountHost() + "api/users/config", RequestType::get, std::move(options));
}

// syncing_ has to be lowered before syncConfig() is called, or the push would only be remembered
// again. A remembered push is dropped if the stored timestamp has reached it: with 200 remembered
// and an item of 200 just applied, nothing more is fetched.
void SyncConfigService::finishRequest() {
  syncing_ = false;
  request_.reset();
  if (pendingPush_) {
    const std::int64_t pushed = *pendingPush_;
    pendingPush_.reset();
    if (lastSyncConfigTs() < pushed) syncConfig(pushed);
  }
}

void SyncConfigService::cancelRequests() {
  pendingPush_.reset();
  owedPush_ = 0;  // pushed for the account or mode left
  if (request_) {
    request_->cancel();  // none of its callbacks runs any more
    request_.reset();
    // Neither callback will report this request's end, so it is told here; otherwise OwedSync
    // would count the request as in flight for good and never find the settings idle.
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::settings, RunEnd::unheard);
  }
  syncing_ = false;
}

void SyncConfigService::syncOwed() {
  retryUpload();
  // Without a failed push owedPush_ is 0 and the stored timestamp is used, so a repeated fetch
  // does not set that timestamp back.
  syncConfig(std::max(owedPush_, lastSyncConfigTs()));
}

void SyncConfigService::applyConfig(const nlohmann::json& payload, std::int64_t timestamp) {
  if (!payload.is_array()) {
    Logger::debug(log_topic::kSync, "syncUserConfig: the configuration is not a list; ignored");
    return;
  }
  // Starts from the push, so the stored timestamp reaches it even when each item is older: a push
  // of 500 with items of 300 and 450 stores 500, while an item of 620 raises it to 620.
  std::int64_t highest = timestamp;
  for (const auto& item : payload) {
    const std::string key = JsonField::text(item, "config_key");
    if (key.empty() || !JsonField::has(item, "timestamp") || !item["timestamp"].is_number()) continue;
    const std::int64_t itemTs = JsonField::integer(item, "timestamp");
    highest = std::max(highest, itemTs);
    if (getLastConfigKeyTs(key) >= itemTs) continue;
    // Written before the value is looked at, so an unknown key or a value of the wrong type also
    // counts as seen until a higher timestamp comes.
    setLastConfigKeyTs(key, itemTs);

    // The item is const, where operator[] must not be used on an absent key. A missing value
    // becomes null, which fails the type checks below.
    const nlohmann::json value = item.contains("config_value") ? item["config_value"] : nlohmann::json();
    if (key == "user_info") {
      if (hooks_.updateUserInfo) hooks_.updateUserInfo();
    } else if (key == kTaskAutoDelay) {
      if (value.is_boolean()) {
        if (CalendarConfigService* config = CalendarConfigService::maybe()) config->cellTaskAutoDelay(value.get<bool>());
      }
    } else if (key == "user_sub_account" || key == "group_sub_info") {
      // Only the presence of a string matters; its content is not passed on.
      if (value.is_string() && hooks_.requestSubAccountList) hooks_.requestSubAccountList(key == "group_sub_info");
    } else if (key == "user_avatar") {
      if (AuthService* auth = AuthService::maybe()) auth->update();
    } else if (key == "sub_pub_wechat") {
      if (!value.is_boolean()) continue;
      AuthService* auth = AuthService::maybe();
      if (auth == nullptr) continue;
      if (auth->isSignedIn()) {
        Account account = *auth->currentAccount();
        account.isWechatsub = value.get<bool>();
        auth->setCurrentAccount(std::move(account));  // stores and notifies the listeners
      } else {
        auth->update();
      }
    }
  }
  if (highest > 0) setLastSyncConfigTs(highest);
}

void SyncConfigService::uploadConfig(const std::string& value) {
  pendingUpload_ = value;  // the latest value is the one owed
  uploadCookie_ = accountCookie();
  if (OwedSync* owed = OwedSync::maybe(); owed != nullptr && uploadCookie_) owed->owe(OwedKind::settings);
  if (!uploading_) sendUpload();
}

void SyncConfigService::retryUpload() {
  if (!pendingUpload_ || uploading_) return;
  if (accountCookie() != uploadCookie_) {
    pendingUpload_.reset();  // owed to an account that is gone
    return;
  }
  sendUpload();
}

void SyncConfigService::sendUpload() {
  if (!pendingUpload_ || !uploadCookie_) {
    pendingUpload_.reset();
    return;
  }
  // A copy, since uploadConfig() may replace pendingUpload_ during the request. If "true" is on
  // its way and "false" is set, the success callback sees the difference and sends "false"; if
  // "true" is set again before that, they match and nothing more is sent.
  const std::string value = *pendingUpload_;
  uploading_ = true;
  if (OwedSync* owed = OwedSync::maybe()) owed->runStarted(OwedKind::settings);
  RequestOptions<nlohmann::ordered_json> options;
  // Bound to the service's lifetime rather than to request_, so cancelRequests() does not stop an
  // upload.
  options.cancellable = lifetime().cancellable();
  options.onSuccess = [this, value](std::optional<nlohmann::ordered_json>) {
    uploading_ = false;
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::settings, RunEnd::completed);
    if (pendingUpload_ == value) {
      pendingUpload_.reset();
    } else {
      sendUpload();  // a newer value came while this one was on its way
    }
  };
  options.onError = [this](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    uploading_ = false;
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::settings, OwedSync::callFailure());
    logFailure("uploadConfig", result, errorid, errordesc);  // kept in pendingUpload_ for a retry
  };
  BaseClient::request(UrlGlobal::getApiAccountHost() + "api/users/config/" + kTaskAutoDelay + "/" +
                          UrlGlobal::encodeComponent(value),
                      RequestType::put, std::move(options));
}

}  // namespace moravin
