// Week and month bounds of a date for a configurable first weekday (the month grid and
// the custom-week repeat use them). Stateless; any thread.
#pragma once

#include "utils/date_util/date_time.h"
#include "utils/date_util/start_day_of_week.h"

namespace moravin {

class DateTimeExtensions final {
 public:
  DateTimeExtensions() = delete;

  // The last `start` weekday on or before the date, at the same time of day.
  [[nodiscard]] static DateTime firstDayOfWeek(const DateTime& date, StartDayOfWeek start = StartDayOfWeek::monday);
  // Days since the last `start` weekday: 0..6.
  [[nodiscard]] static int getDaysBefore(const DateTime& date, StartDayOfWeek start);
  // The Monday after the date's Monday-based week, at the date's time of day (the day
  // after that week's Sunday, not the Sunday).
  [[nodiscard]] static DateTime lastDayOfWeek(const DateTime& date);
  // 00:00 UTC of the last day of the date's month.
  [[nodiscard]] static DateTime lastDayOfMonth(const DateTime& date);
  // monday 1 .. sunday 7; 0 for a value outside the enum.
  [[nodiscard]] static int getWeekdayNumber(StartDayOfWeek start);
};

}  // namespace moravin
