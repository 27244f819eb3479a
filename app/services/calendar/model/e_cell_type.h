// The type of a grid cell: the engine's cell types 1-7, and empty (0) for a number the
// engine does not use. Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class ECellType : int {
  empty = 0,
  unknown = 1,        // beyond the page's dates
  none = 2,
  normal = 3,
  normalToday = 4,
  breakDay = 5,
  breakDayToday = 6,
  monthName = 7,      // month-name marker row
};

template <>
[[nodiscard]] inline std::optional<ECellType> getByValue<ECellType>(int value) {
  if (value < 0 || value > 7) return std::nullopt;
  return static_cast<ECellType>(value);
}

}  // namespace moravin
