// Whether the home tab shows the month grid or the day list. Stored as its number.
// Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class EViewMode : int { grid = 1, list = 2 };

template <>
[[nodiscard]] inline std::optional<EViewMode> getByValue<EViewMode>(int value) {
  if (value < 1 || value > 2) return std::nullopt;
  return static_cast<EViewMode>(value);
}

}  // namespace moravin
