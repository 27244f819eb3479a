// Weekdays of the calendar settings, Monday 1 to Sunday 7 (the rest-day keys use these
// numbers). Pure values.
#pragma once

namespace moravin {

enum class ECalendarWeek : int { monday = 1, tuesday = 2, wednesday = 3, thursday = 4, friday = 5, saturday = 6, sunday = 7 };

}  // namespace moravin
