#include "engine/calendar_week_number.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Weekday of 1 January counted Monday 0 .. Sunday 6 (1 Jan 1900 was a Monday).
int32_t Jan1MondayBased(int64_t y) {
  const int64_t p = y - 1;
  const int64_t days = p * 365 + p / 4 - p / 100 + p / 400;  // days before year y, proleptic, y >= 1
  return static_cast<int32_t>(days % 7);                      // 0001-01-01 was a Monday
}

// ISO weeks in year y: 53 when it starts on a Thursday, or on a Wednesday in a leap year.
int32_t IsoWeeksInYear(int64_t y) {
  const int32_t jan1 = Jan1MondayBased(y);
  return (jan1 == 3 || (jan1 == 2 && IsLeap(y))) ? 53 : 52;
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
  const int32_t dayOfYear = kDaysBeforeMonth[month - 1] + day + ((month > 2 && IsLeap(year)) ? 1 : 0);
  const int32_t jan1 = Jan1MondayBased(year);
  if (rule != 1) return (dayOfYear - 1 + jan1) / 7 + 1;

  // ISO 8601: week 1 holds the year's first Thursday.
  const int32_t isoWeekday = (jan1 + dayOfYear - 1) % 7 + 1;  // Monday 1 .. Sunday 7
  const int32_t week = (dayOfYear - isoWeekday + 10) / 7;
  if (week < 1) return IsoWeeksInYear(year - 1);
  if (week > IsoWeeksInYear(year)) return 1;
  return week;
}
