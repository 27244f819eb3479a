/*
 * Checks how DateTime turns calendar fields into instants and back, in UTC and in local time. The
 * parameterised tests run once for each zone in kTestZones, which the fixture sets before the test
 * body computes local values; the daylight-saving test sets its own zone instead. For whole days
 * std::chrono is the independent reference, while the other tests compare with fixed dates or with
 * the offset DateTime reports.
 */
#include "utils/date_util/date_time.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;

class DateTimeZoned : public ::testing::TestWithParam<const char*> {
 protected:
  // Lives as long as the fixture, so local values built in a test body are computed in the
  // parameter's zone.
  test::ScopedTimeZone zone_{GetParam()};
};

TEST_P(DateTimeZoned, FieldsNormaliseOverflow) {
  struct Case {
    const char* name;
    int y, m, d;
    int ey, em, ed;
  };
  // Excess days carry on from the first of the month. Day 400 of January 2024 is 1 January plus
  // 399 days: 366 use up the leap year and the other 33 lead to 3 February 2025.
  const Case kCases[] = {
      {"day 0 is last of previous month", 2024, 3, 0, 2024, 2, 29},
      {"month 13 is next January", 2023, 13, 5, 2024, 1, 5},
      {"month 0 is previous December", 2024, 0, 31, 2023, 12, 31},
      {"30 February leap", 2024, 2, 30, 2024, 3, 1},
      {"30 February common", 2023, 2, 30, 2023, 3, 2},
      {"negative day", 2024, 1, -1, 2023, 12, 30},
      {"day 400", 2024, 1, 400, 2025, 2, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool utc : {true, false}) {
      const DateTime d = DateTime::fromFields(utc, c.y, c.m, c.d, 10, 20, 30, 400, 500);
      EXPECT_EQ(d.isUtc(), utc);
      EXPECT_EQ(d.year(), c.ey);
      EXPECT_EQ(d.month(), c.em);
      EXPECT_EQ(d.day(), c.ed);
      EXPECT_EQ(d.hour(), 10);
      EXPECT_EQ(d.minute(), 20);
      EXPECT_EQ(d.second(), 30);
      EXPECT_EQ(d.millisecond(), 400);
      EXPECT_EQ(d.microsecond(), 500);
    }
  }
  // Hour 24 is the next day's midnight, and here the carry runs through day, month and year.
  const DateTime midnight = DateTime::local(2024, 12, 31, 24);
  EXPECT_EQ(midnight.toString(), "2025-01-01 00:00:00.000000");
}

// Every day from year -1000 to 3000, in both directions, against std::chrono.
TEST_P(DateTimeZoned, CivilDaysAgreeWithChrono) {
  const sys_days first = sys_days{year{-1000} / January / 1};
  const sys_days last = sys_days{year{3000} / December / 31};
  for (sys_days day = first; day <= last; day += days{1}) {
    const year_month_day ymd{day};
    // Noon puts the instant inside the day, which matters before 1970: 1969-12-31 12:00 is half a
    // day below zero, and a division rounding toward zero would give 1970-01-01.
    const DateTime utc = DateTime::fromMicrosecondsSinceEpoch(
        duration_cast<microseconds>(day.time_since_epoch()).count() + 12 * 3600 * DateTime::kMicrosPerSecond, true);
    ASSERT_EQ(utc.ymd(), ymd) << utc;
    ASSERT_EQ(utc.weekday(), static_cast<int>(weekday{day}.iso_encoding())) << utc;
    const DateTime back = DateTime::utc(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                                        static_cast<unsigned>(ymd.day()), 12);
    ASSERT_EQ(back, utc);
  }
}

TEST_P(DateTimeZoned, LocalFieldsReadBackAndMatchOffset) {
  for (int month = 1; month <= 12; ++month) {
    const DateTime d = DateTime::local(2024, month, 15, 9, 30);
    EXPECT_EQ(d.hour(), 9);
    EXPECT_EQ(d.minute(), 30);
    // wall clock minus offset is the instant
    const DateTime asUtc = DateTime::utc(2024, month, 15, 9, 30);
    // The offset is local minus UTC: at two hours ahead, 09:30 on the wall is 07:30 UTC, and the
    // difference is +7200 seconds.
    EXPECT_EQ(asUtc.microsecondsSinceEpoch() - d.microsecondsSinceEpoch(),
              d.timeZoneOffset().count() * DateTime::kMicrosPerSecond);
    EXPECT_EQ(d.toUtc().toLocal(), d);
  }
}

TEST_P(DateTimeZoned, ClampsFarValues) {
  // Two billion years in microseconds exceed 64 bits, so the result must stop at kMaxMicros
  // instead of wrapping.
  const DateTime far = DateTime::utc(2'000'000'000, 1, 1);
  EXPECT_EQ(far.microsecondsSinceEpoch(), DateTime::kMaxMicros);
  const DateTime near = DateTime::fromMillisecondsSinceEpoch(-1);
  EXPECT_EQ(near.millisecondsSinceEpoch(), -1);
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1, true).toString(), "1969-12-31 23:59:59.999999Z");
}

INSTANTIATE_TEST_SUITE_P(Zones, DateTimeZoned, ::testing::ValuesIn(test::kTestZones));

TEST(DateTime, DaylightSavingGapMovesForwardAndRepeatTakesFirst) {
  test::ScopedTimeZone zone("Europe/Berlin");
  // 2024-03-31 02:00 -> 03:00 does not exist.
  const DateTime gap = DateTime::local(2024, 3, 31, 2, 30);
  // 02:30 is read with the offset before the change, one hour, which gives 01:30 UTC; after the
  // change that instant shows as 03:30.
  EXPECT_EQ(gap.toString(), "2024-03-31 03:30:00.000000");
  EXPECT_EQ(gap.timeZoneOffset(), hours{2});
  // 2024-10-27 02:30 happens twice; the first is still summer time.
  const DateTime twice = DateTime::local(2024, 10, 27, 2, 30);
  EXPECT_EQ(twice.toString(), "2024-10-27 02:30:00.000000");
  EXPECT_EQ(twice.timeZoneOffset(), hours{2});
  // An hour later the wall clock reads the same, and only the offset tells the two instants apart.
  EXPECT_EQ(twice.add(hours{1}).toString(), "2024-10-27 02:30:00.000000");
  EXPECT_EQ(twice.add(hours{1}).timeZoneOffset(), hours{1});
  // A 24-hour duration is not a calendar day across the change.
  EXPECT_EQ(DateTime::local(2024, 3, 30, 12).add(hours{24}).toString(), "2024-03-31 13:00:00.000000");
}

}  // namespace
}  // namespace moravin
