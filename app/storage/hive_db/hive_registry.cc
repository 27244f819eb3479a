/*
 * Adapters sit in an array indexed by type id; a filled slot is never replaced, so pointers from
 * find() last as long as the registry.
 */
#include "storage/hive_db/hive_registry.h"

#include <string>

namespace moravin {

HiveStatus HiveRegistry::registerAdapter(std::shared_ptr<const HiveAdapter> adapter) {
  if (!adapter) return HiveStatus::failure("no adapter");
  const int id = adapter->typeId();
  if (id > HiveAdapter::kMaxTypeId) {
    return HiveStatus::failure("type id " + std::to_string(id) + " is above " + std::to_string(HiveAdapter::kMaxTypeId));
  }
  if (adapters_[id]) {
    // The first object stays and the equal newcomer is dropped.
    if (*adapters_[id] == *adapter) return HiveStatus::success();
    return HiveStatus::failure("type id " + std::to_string(id) + " is already registered");
  }
  adapters_[id] = std::move(adapter);
  return HiveStatus::success();
}

const HiveAdapter* HiveRegistry::find(int typeId) const {
  if (typeId < 0 || typeId > HiveAdapter::kMaxTypeId) return nullptr;
  // An id in range but unregistered also yields nullptr, from its empty slot.
  return adapters_[typeId].get();
}

}  // namespace moravin
