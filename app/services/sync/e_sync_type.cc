/*
 * Names a kind set by its low three bits, so a value outside 0 to 7 still finds an entry: 9 reads
 * as "data".
 */
#include "services/sync/e_sync_type.h"

#include <array>

namespace moravin {

std::string syncTypeName(ESyncType set) {
  static constexpr std::array<const char*, 8> kNames = {"empty", "data",     "event",     "dataEvent",
                                                        "note",  "dataNote", "eventNote", "dataEventNote"};
  return kNames[static_cast<unsigned>(set) & 7u];
}

}  // namespace moravin
