// The editors' end choice of a repeat: none, an end date (UNTIL) or a count (COUNT). Pure values.
#pragma once

#include <string>

namespace moravin {

enum class EEndTimeType : int { none = 0, endDate = 1, count = 2 };

// Log form, e.g. "EEndTimeType.endDate".
[[nodiscard]] inline std::string toString(EEndTimeType type) {
  switch (type) {
    case EEndTimeType::none: return "EEndTimeType.none";
    case EEndTimeType::endDate: return "EEndTimeType.endDate";
    case EEndTimeType::count: return "EEndTimeType.count";
  }
  return "EEndTimeType." + std::to_string(static_cast<int>(type));
}

}  // namespace moravin
