/*
 * Both accessors go straight to the shared preference box under one key, so no copy is kept in
 * memory.
 */
#include "services/sync/sync_subs_service.h"

#include "storage/shared_pref/shared_pref.h"

namespace moravin {

std::int64_t SyncSubsService::lastSyncSubsTs() {
  return SharedPref::box().getOr<std::int64_t>(kLastSyncSubsTimestamp, 0);
}

void SyncSubsService::setLastSyncSubsTs(std::int64_t timestamp) {
  SharedPref::box().write(kLastSyncSubsTimestamp, timestamp);
}

}  // namespace moravin
