/*
 * Checks the engine's date arithmetic, its reading of today and its time-zone offset. Dates go in
 * with months and days that may lie outside the calendar and come back normalised with their
 * weekday, or as a failure when no date can be formed. The offset lives in the global
 * g_mac_timezone, which the first reading fills if it is unset, so the zone tests save it, reset
 * it and restore it.
 */
#include "engine/calendar_platform_api.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine_today.h"
#include "engine_zone_guard.h"
#include "support/scoped_time_zone.h"

using engine_test::TodayGuard;
using moravin::test::ScopedTimeZone;

namespace {

struct OffsetCase {
  const char* name;
  // The weekday in from is left at 0, since the call works it out itself; in expected, 0 is Sunday
  // and 6 is Saturday.
  CCalendarSolarDate from;
  int64_t offset;
  CCalendarSolarDate expected;
};

void ExpectDate(const CCalendarSolarDate& got, const CCalendarSolarDate& expected) {
  EXPECT_EQ(got.year, expected.year);
  EXPECT_EQ(got.month, expected.month);
  EXPECT_EQ(got.day, expected.day);
  EXPECT_EQ(got.dayOfWeek, expected.dayOfWeek);
}

}  // namespace

TEST(CalendarPlatformApi, NormalisesAndOffsetsDates) {
  const OffsetCase kCases[] = {
      {"day past month end rolls over", {2024, 2, 31, 0}, 0, {2024, 3, 2, 6}},
      {"into a leap day", {2024, 1, 31, 0}, 29, {2024, 2, 29, 4}},
      {"a year back", {2024, 1, 31, 0}, -366, {2023, 1, 30, 1}},
      {"month 13 is January next year", {2023, 13, 1, 0}, 0, {2024, 1, 1, 1}},
      {"month 0 and day 0", {2024, 0, 0, 0}, 0, {2023, 11, 30, 4}},
      {"across 1900", {1900, 1, 1, 0}, -1, {1899, 12, 31, 0}},
  };
  for (const OffsetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectDate(CalendarPlatformApi::GetNewDateByOffsetDays(c.from, c.offset), c.expected);
    // With no offset to apply, the in-place fixer must give the same answer: 31 February 2024 is
    // two days past the 29th, so both return 2 March.
    if (c.offset == 0) {
      CCalendarSolarDate fixed = c.from;
      CalendarPlatformApi::FixDateAndGetWeek(fixed.year, fixed.month, fixed.day, fixed.dayOfWeek);
      ExpectDate(fixed, c.expected);
    }
  }
}

TEST(CalendarPlatformApi, DateThatCannotBeFormedIsReportedNotInvented) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  int32_t y = 7;
  int32_t m = 7;
  int32_t d = 7;
  int32_t w = 7;
  EXPECT_FALSE(CalendarPlatformApi::GetNewDateByOffsetDays(2024, 1, 1, int64_t{kMax} * 350, y, m, d, w));
  EXPECT_FALSE(CalendarPlatformApi::GetNewDateByOffsetDays(kMax, 1, 1, 0, y, m, d, w));
  EXPECT_EQ(y * 1000 + m * 100 + d * 10 + w, 7777);  // outputs untouched
  // This overload has no success flag, so an all-zero date stands for failure.
  ExpectDate(CalendarPlatformApi::GetNewDateByOffsetDays(CCalendarSolarDate{2024, 1, 1, 0}, -int64_t{kMax} * 350),
             CCalendarSolarDate{0, 0, 0, 0});
  ExpectDate(CalendarPlatformApi::GetNewDateByOffsetDays(CCalendarSolarDate{kMax, kMax, kMax, 0}, 1),
             CCalendarSolarDate{0, 0, 0, 0});
}

TEST(CalendarPlatformApi, TodayComesFromTheClockHook) {
  TodayGuard today(2024, 4, 10);
  CCalendarSolarDate got{0, 0, 0, 0};
  CalendarPlatformApi::GetTodayDate(got.year, got.month, got.day, got.dayOfWeek);
  ExpectDate(got, CCalendarSolarDate{2024, 4, 10, 3});
}

TEST(CalendarPlatformApi, FirstReadingOfTodayFixesAnUnsetZoneTowardZero) {
  struct ZoneCase {
    const char* tz;
    int32_t hours;
  };
  // POSIX zone strings count westward, so XST5 is UTC-5 and NST3:30 is -3.5 hours, which cuts to
  // -3 where rounding down would give -4.
  const ZoneCase kCases[] = {{"XST5", -5}, {"IST-5:30", 5}, {"NST3:30", -3}, {"UTC0", 0}, {"Asia/Shanghai", 8}};
  const EngineZoneGuard restore(g_mac_timezone);
  for (const ZoneCase& c : kCases) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone tz(c.tz);
    g_mac_timezone = kTimeZoneUnset;
    int32_t y = 0, m = 0, d = 0, w = 0;
    CalendarPlatformApi::GetTodayDate(y, m, d, w);
    EXPECT_EQ(g_mac_timezone, c.hours);
    // Once set, a reading in another zone keeps it.
    ScopedTimeZone other("UTC0");
    CalendarPlatformApi::GetTodayDate(y, m, d, w);
    EXPECT_EQ(g_mac_timezone, c.hours);
  }
}

TEST(CalendarPlatformApi, ZoneValueIsNeverTheUnsetSentinel) {
  const EngineZoneGuard restore(g_mac_timezone);
  ScopedTimeZone tz("XST5");
  g_mac_timezone = kTimeZoneUnset;
  EXPECT_EQ(CalendarPlatformApi::PlatformGetTimeZoneValue(), -5.0);
  // XST5 is still the process zone, but an offset already set wins over it.
  g_mac_timezone = 9;
  EXPECT_EQ(CalendarPlatformApi::PlatformGetTimeZoneValue(), 9.0);
}
