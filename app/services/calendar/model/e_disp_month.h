// Grid paging: floating weeks around the date, the month from its first week with a
// minimum of rows, or whole months. Stored as its number. Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class EDispMonth : int { floating = 1, fixing = 2, entire = 3 };

template <>
[[nodiscard]] inline std::optional<EDispMonth> getByValue<EDispMonth>(int value) {
  if (value < 1 || value > 3) return std::nullopt;
  return static_cast<EDispMonth>(value);
}

}  // namespace moravin
