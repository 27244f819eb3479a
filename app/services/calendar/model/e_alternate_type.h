// What a grid cell's second line holds. Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class EAlternateType : int {
  normal = 1,      // lunar day or week number
  solarTerms = 2,
  festival = 3,
};

template <>
[[nodiscard]] inline std::optional<EAlternateType> getByValue<EAlternateType>(int value) {
  if (value < 1 || value > 3) return std::nullopt;
  return static_cast<EAlternateType>(value);
}

}  // namespace moravin
