// The record adapters known to the store, by type id 0-223. Filled once at start-up.
#pragma once

#include <array>
#include <memory>

#include "storage/hive_db/hive_adapter.h"
#include "storage/hive_db/hive_status.h"

namespace moravin {

class HiveRegistry {
 public:
  // Refuses an id above 223 and an id already taken by an adapter of another class;
  // registering an equal adapter again is accepted and changes nothing.
  [[nodiscard]] HiveStatus registerAdapter(std::shared_ptr<const HiveAdapter> adapter);

  // The adapter of a type id, or nullptr.
  [[nodiscard]] const HiveAdapter* find(int typeId) const;

 private:
  std::array<std::shared_ptr<const HiveAdapter>, HiveAdapter::kMaxTypeId + 1> adapters_{};
};

}  // namespace moravin
