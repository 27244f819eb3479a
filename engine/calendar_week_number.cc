#include "engine/calendar_week_number.h"

#include <cstdio>
#include <string_view>

#include "engine/calendar_platform_api.h"

namespace {

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Weekday of 1 January counted Monday 0 .. Sunday 6 (1 Jan 1900 was a Monday).
int32_t Jan1MondayBased(int32_t y) {
  int32_t month = 1;
  int32_t day = 1;
  int32_t sundayBased = 0;
  CalendarPlatformApi::FixDateAndGetWeek(y, month, day, sundayBased);
  return (sundayBased + 6) % 7;
}

// ISO weeks in year y: 53 when it starts on a Thursday, or on a Wednesday in a leap year.
int32_t IsoWeeksInYear(int32_t y) {
  const int32_t jan1 = Jan1MondayBased(y);
  return (jan1 == 3 || (jan1 == 2 && CalendarPlatformApi::IsLeapYear(y))) ? 53 : 52;
}

}  // namespace

int32_t CCalendarWeekNumber::GetWeekNumber(int32_t year, int32_t month, int32_t day, int32_t rule) {
  char key[64];
  const int length = std::snprintf(key, sizeof key, "%d-%d-%d-%d", year, month, day, rule);
  const std::string_view keyView(key, length > 0 ? static_cast<size_t>(length) : 0);
  if (const auto found = cache_.find(keyView); found != cache_.end()) return found->second;
  const int32_t week = Compute(year, month, day, rule);
  cache_.emplace(std::string(keyView), week);
  return week;
}

int32_t CCalendarWeekNumber::Compute(int32_t year, int32_t month, int32_t day, int32_t rule) {
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
  // Day of the year from 1; a day past the month's end simply counts on.
  const bool leap = CalendarPlatformApi::IsLeapYear(year);
  const int32_t dayOfYear = kDaysBeforeMonth[month - 1] + day + ((month > 2 && leap) ? 1 : 0);
  const int32_t jan1 = Jan1MondayBased(year);
  if (rule != 1) return (dayOfYear - 1 + jan1) / 7 + 1;

  // ISO 8601: week 1 holds the year's first Thursday.
  const int32_t isoWeekday = (jan1 + dayOfYear - 1) % 7 + 1;  // Monday 1 .. Sunday 7
  const int32_t week = (dayOfYear - isoWeekday + 10) / 7;
  if (week < 1) return IsoWeeksInYear(year - 1);
  if (week > IsoWeeksInYear(year)) return 1;
  return week;
}
