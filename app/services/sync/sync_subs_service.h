// Holds the "subs" timestamp the server pushes; nothing is synced for it, it is only
// echoed back in the answer to every push and parked per mode by the sub-account
// service. Permanent service; UI thread.
#pragma once

#include <cstdint>

#include "framework/controller.h"
#include "framework/registry.h"

namespace moravin {

class SyncSubsService final : public Controller, public Registered<SyncSubsService> {
 public:
  static constexpr const char* kLastSyncSubsTimestamp = "last_sync_subs_timestamp";

  // "last_sync_subs_timestamp", 0 when absent.
  [[nodiscard]] static std::int64_t lastSyncSubsTs();
  static void setLastSyncSubsTs(std::int64_t timestamp);
};

}  // namespace moravin
