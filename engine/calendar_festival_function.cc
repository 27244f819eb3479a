/*
 * Computes movable dates: the n-th weekday by walking a month through the platform calendar,
 * Easter by integer arithmetic, and Good Friday by stepping back from Easter. The last Easter is
 * kept in one global without a lock of its own, so calls must not overlap.
 */
#include "engine/calendar_festival_function.h"

#include "engine/calendar_platform_api.h"

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;
constexpr int kFriday = 5;
// Good Friday is two days back; a week bounds the walk should the calendar fail.
constexpr int kMaxDaysBack = 7;

// February has its common-year length; the caller below corrects it for leap years.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The year asked last; month and day -1 until the first computation.
struct EasterEntry {
  int year = 0;
  int month = -1;
  int day = -1;
};
EasterEntry g_easterCache;

// An all-zero date is treated as no answer from the calendar.
bool isAllZero(const CCalendarSolarDate& d) {
  return d.year == 0 && d.month == 0 && d.day == 0 && d.dayOfWeek == 0;
}

}  // namespace

int CCalendarFestivalFunction::_GetDayByWeekNumberOfMonth(int year, int month, int n, int weekday) const {
  if (month < 1 || month > 12 || year < kFirstYear || year > kLastYear) return -1;
  int length = kMonthDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) length = 29;
  // The weekday is left at 0 because only the weekdays of the returned dates are read, the first
  // of the month included.
  const CCalendarSolarDate first{year, month, 1, 0};
  int count = 0;
  for (int k = 0; k < length; ++k) {
    const CCalendarSolarDate d = CalendarPlatformApi::GetNewDateByOffsetDays(first, k);
    if (isAllZero(d)) continue;
    // For the second Sunday of May 2024, k = 4 counts one and k = 11 counts two, giving 12. An n
    // below 1 never matches and ends in -1.
    if (d.dayOfWeek == weekday && ++count == n) return k + 1;
  }
  return -1;
}

bool CCalendarFestivalFunction::_GetEasterDay2(int year, int* month, int* day) const {
  // Testing month and day too keeps the untouched entry, whose year is 0, from answering for year
  // 0.
  if (g_easterCache.year != year || g_easterCache.month < 1 || g_easterCache.day < 1) {
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h = 4, l = 5 and m = 0 make 123; 123 / 31 = 3 and 123 % 31 + 1 = 31, so 31 March.
    g_easterCache = {year, (h + l - 7 * m + 114) / 31, (h + l - 7 * m + 114) % 31 + 1};
  }
  if (month) *month = g_easterCache.month;
  if (day) *day = g_easterCache.day;
  return true;
}

bool CCalendarFestivalFunction::_GetGoodFriday(int year, int* month, int* day) const {
  if (!month || !day) return false;
  int easterMonth = 0;
  int easterDay = 0;
  _GetEasterDay2(year, &easterMonth, &easterDay);
  const CCalendarSolarDate easter{year, easterMonth, easterDay, 0};
  // The calendar handles month borders: from 1 April 2018 two steps back reach 30 March. Outputs
  // are written only once a Friday is found.
  for (int back = 1; back <= kMaxDaysBack; ++back) {
    const CCalendarSolarDate d = CalendarPlatformApi::GetNewDateByOffsetDays(easter, -back);
    if (!isAllZero(d) && d.dayOfWeek == kFriday) {
      *month = d.month;
      *day = d.day;
      return true;
    }
  }
  return false;
}
