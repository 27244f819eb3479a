#include "services/sync/sync_engine.h"

#include <utility>

#include "storage/shared_pref/shared_pref.h"

namespace moravin {

SyncEngineBase::SyncEngineBase(ESyncType kind, std::string timestampKey)
    : kind_(kind), timestampKey_(std::move(timestampKey)) {}

std::int64_t SyncEngineBase::lastSyncTs() const { return SharedPref::box().getOr<std::int64_t>(timestampKey_, 0); }

void SyncEngineBase::beginRun(std::uint64_t run, SyncAccountState startedFor) {
  run_ = run;
  startedFor_ = std::move(startedFor);
  cancelled_ = false;
  timestampVoided_ = false;
  syncResult_ = SyncResult{};
}

void SyncEngineBase::cancelSync() { cancelled_ = true; }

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
