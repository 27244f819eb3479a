// The decoders of the settings' weekday enum (ECalendarWeek, Monday 1 .. Sunday 7) and its
// one conversion to and from the engine's weekdays (Sunday 0 .. Saturday 6): Sunday and 0
// correspond, every other weekday keeps its number. Pure functions.
#pragma once

#include <optional>

#include "services/calendar/model/enum_value.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

template <>
[[nodiscard]] inline std::optional<ECalendarWeek> getByValue<ECalendarWeek>(int value) {
  if (value < 1 || value > 7) return std::nullopt;
  return static_cast<ECalendarWeek>(value);
}

// 0 gives sunday, 1-6 monday .. saturday; nothing for any other number.
[[nodiscard]] inline std::optional<ECalendarWeek> calendarWeekByNativeValue(int nativeWeekday) {
  return nativeWeekday == 0 ? std::optional<ECalendarWeek>(ECalendarWeek::sunday)
                            : getByValue<ECalendarWeek>(nativeWeekday);
}

// The engine weekday of `week`: sunday 0, every other member its value.
[[nodiscard]] constexpr int toNativeWeekday(ECalendarWeek week) {
  return week == ECalendarWeek::sunday ? 0 : static_cast<int>(week);
}

}  // namespace moravin
