// What the rest of the application asks of synchronisation: a sync of some kinds of
// records, and whether a run is going on. The coordinator (SyncCoordinator) derives from
// this and is registered under this type, so `SyncService::to()` finds it; tests register
// a fake in its place. The outcome of a request arrives as SyncEvent messages on the bus.
// Permanent service; UI thread only.
#pragma once

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/e_sync_type.h"

namespace moravin {

class SyncService : public Controller, public Registered<SyncService> {
 public:
  // Asks for a sync of the kinds in `type`; `showTip` asks the sync button to show the
  // outcome. Returns at once; nothing happens with nobody signed in.
  virtual void needSync(ESyncType type, bool showTip = false) = 0;
  // True while a run holds any kind.
  [[nodiscard]] virtual bool isSyncing() const = 0;
};

}  // namespace moravin
