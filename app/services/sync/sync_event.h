// The bus message by which the sync coordinator announces the start and the end of a
// run. A start carries no result; an end carries the run's result. Only the coordinator
// fires it. Plain value.
#pragma once

#include <optional>

#include "services/sync/sync_result.h"

namespace moravin {

enum class SyncEventState : int { syncStart = 0, syncComplete = 1 };

struct SyncEvent {
  SyncEventState state = SyncEventState::syncStart;
  std::optional<SyncResult> result;
};

}  // namespace moravin
