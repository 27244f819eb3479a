#include "services/sync/sync_engine.h"

#include <utility>

#include "net/http/base_client.h"
#include "net/package_info.h"
#include "net/url_global.h"
#include "utils/device_util/device_util.h"
#include "services/sync/request_cancellable.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {

SyncEngineBase::SyncEngineBase(ESyncType kind, std::string timestampKey)
    : kind_(kind), timestampKey_(std::move(timestampKey)) {}

std::int64_t SyncEngineBase::lastSyncTs() const { return SharedPref::box().getOr<std::int64_t>(timestampKey_, 0); }

SyncEngineBase::~SyncEngineBase() { dropRequests(); }

void SyncEngineBase::beginRun(std::uint64_t run, SyncAccountState startedFor, int srvno) {
  dropRequests();
  run_ = run;
  startedFor_ = std::move(startedFor);
  srvno_ = srvno;
  cancelled_ = false;
  timestampVoided_ = false;
  completed_ = false;
  firstError_.reset();
  runTimestamp_.reset();
  downloaded_ = 0;
  uploaded_ = 0;
  syncResult_ = SyncResult{};
}

void SyncEngineBase::cancelSync() {
  cancelled_ = true;
  dropRequests();
}

void SyncEngineBase::dropRequests() {
  ++token_;
  inFlight_ = 0;
  for (const auto& request : requests_) request->cancel();
  requests_.clear();
}

void SyncEngineBase::postPage(const std::string& path, Json body, std::function<void(const Json&)> onPayload) {
  ++inFlight_;
  auto cancellable = newRequestCancellable();
  requests_.push_back(cancellable);
  const std::uint64_t token = token_;
  // Called first by either outcome: false when the reply belongs to a part that ended.
  auto arrive = [this, token, cancellable] {
    if (token != token_) return false;
    std::erase(requests_, cancellable);
    --inFlight_;
    return true;
  };
  BaseClient::requestWithSyncCookie<Json>(
      UrlGlobal::getApiDataHostByServerId(srvno_) + path, RequestType::post,
      [this, arrive, path](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
        if (!arrive()) return;
        Logger::debug("sync", "{} Failed: result:{}, errorid:{}, errordesc:{}", path, result, errorid, errordesc);
        failPart(ESyncError::serverError);
        settle();
      },
      [this, arrive, onPayload = std::move(onPayload)](std::optional<Json> payload) {
        if (!arrive()) return;
        if (!stillCurrent()) {
          // The account or mode changed under the part: nothing of the reply is kept.
          failPart(ESyncError::serverError);
        } else {
          static const Json kNoPayload = Json::object();
          onPayload(payload ? *payload : kNoPayload);  // a page is read in place, never copied
        }
        settle();
      },
      std::move(body), nullptr, cancellable);
}

const SyncEngineBase::Json* SyncEngineBase::replyList(const Json& payload) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find("list");
  if (it == payload.end() || !it->is_array()) return nullptr;
  for (const Json& entry : *it) {
    if (!entry.is_object()) return nullptr;
  }
  return &*it;
}

std::string SyncEngineBase::versionText() {
  return DeviceUtil::getPlatform() + "-" + PackageInfo::versionWithBuild();
}

bool SyncEngineBase::countDownload(std::size_t received, std::size_t asked, const char* label) {
  downloaded_ += static_cast<std::int64_t>(received);
  if (received != asked) {
    Logger::debug(kSyncTopic, "{} Error downloadCountDiff downloadCount={}, listCount={}", label, received, asked);
    failPart(ESyncError::downloadCountDiff);
    return false;
  }
  return !partFailed();
}

void SyncEngineBase::failPart(ESyncError error) {
  if (!firstError_) firstError_ = error;
}

void SyncEngineBase::settle() {
  if (completed_ || cancelled_ || inFlight_ > 0) return;
  if (firstError_) {
    syncResult_.error = *firstError_;
  } else if (syncResult_.lastDownloadCount && syncResult_.lastUploadCount) {
    syncResult_.error = ESyncError::success;
    if (runTimestamp_) keepTimestamp(*runTimestamp_);
  } else {
    return;
  }
  completed_ = true;
  notifyComplete();
}

bool SyncEngineBase::stillCurrent() const { return !cancelled_ && SyncAccountState::current() == startedFor_; }

bool SyncEngineBase::keepTimestamp(std::int64_t timestamp) {
  if (timestampVoided_ || !stillCurrent()) return false;
  SharedPref::box().write(timestampKey_, timestamp);
  return true;
}

void SyncEngineBase::notifyComplete() {
  if (cancelled_) return;  // the coordinator has ended this run already
  complete_.emit(run_);
}

}  // namespace moravin
