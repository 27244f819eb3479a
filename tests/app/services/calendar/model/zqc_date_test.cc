// The date models: date keys, lenient reading of date texts, lunar keys with the leap
// flag, engine records and the week-number dump.
#include <gtest/gtest.h>

#include "services/calendar/model/zqc_lunar_date.h"
#include "services/calendar/model/zqc_solar_date.h"
#include "services/calendar/model/zqc_week_number.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

// The fourth number is the weekday, Sunday 0 to Saturday 6, and belongs to the date after any
// rollover. 2024-02-30 becomes 2024-03-01, a Friday, so 5 is expected; 2023-12-32 becomes Monday
// 2024-01-01, so 1.
TEST(ZqcSolarDate, ParsesDateTextsLeniently) {
  struct Case {
    const char* text;
    int y, m, d, w;
  };
  const Case kCases[] = {
      {"2024-03-10", 2024, 3, 10, 0},       // a Sunday is 0
      {"2024-03-11", 2024, 3, 11, 1},       // a Monday 1
      {"2024-03-16", 2024, 3, 16, 6},       // a Saturday 6
      {"2024-03-07T08:00", 2024, 3, 7, 4},  // characters after the day are ignored
      {"2024-02-30", 2024, 3, 1, 5},        // rolls over like calendar arithmetic
      {"2024-3-7", 2024, 3, 7, 4},
      {"2023-12-32", 2024, 1, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto date = ZqcSolarDate::parseString(c.text);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, ZqcSolarDate(c.y, c.m, c.d, c.w));
  }
  // Unlike an impossible day, a wrong shape is refused: the text must start with year, month and
  // day joined by dashes, without a leading sign.
  for (const char* bad : {"", "abc", "2024/03/07", "2024-03", "-2024-03-07", "20240307"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ZqcSolarDate::parseString(bad).has_value());
  }
}

TEST(ZqcSolarDate, KeysAndConversions) {
  EXPECT_EQ(ZqcSolarDate().make(), "0000-00-00");
  EXPECT_EQ(ZqcSolarDate(2024, 3, 7, 4).make(), "2024-03-07");
  EXPECT_EQ(ZqcSolarDate(987, 1, 2, 0).make(), "0987-01-02");

  // The late hour must not push the date into the next day, and a Sunday must come out as 0.
  const DateTime sunday = DateTime::local(2024, 3, 10, 23, 30);
  EXPECT_EQ(ZqcSolarDate::parseDateTime(sunday), ZqcSolarDate(2024, 3, 10, 0));
  EXPECT_EQ(ZqcSolarDate::parseSolarDateRaw(ZqcSolarDateRaw{2024, 2, 29, 4}), ZqcSolarDate(2024, 2, 29, 4));

  const DateTime midnight = ZqcSolarDate(2024, 3, 7, 4).toDateTime();
  EXPECT_FALSE(midnight.isUtc());
  EXPECT_EQ(midnight.hour(), 0);
  EXPECT_EQ(midnight.day(), 7);
  // A lunar date's numbers read as a Gregorian date; the leap flag plays no part.
  const DateTime lunarEnd = ZqcLunarDate(2023, 12, 30, 1).toDateTime();
  EXPECT_EQ(lunarEnd.year(), 2023);
  EXPECT_EQ(lunarEnd.month(), 12);
  EXPECT_EQ(lunarEnd.day(), 30);
}

TEST(ZqcSolarDate, ToSolarDateRawAsksTheEngine) {
  test::ScopedFakeOrlenta fake;
  // Month 13 and day 40 would roll over in parseString; on this path the numbers stay as they are,
  // so the caller has to bring valid ones.
  const ZqcSolarDateRaw raw = ZqcSolarDate(2024, 13, 40, 9).toSolarDateRaw();
  EXPECT_EQ(fake.calls["CreateSolarDate"], 1);
  EXPECT_EQ(raw.month, 13) << "out-of-range values pass unchanged";
  EXPECT_EQ(raw.day, 40);
  EXPECT_EQ(raw.dayOfWeek, 9);
}

// A text without a key gives the default date here, not an empty optional as
// ZqcSolarDate::parseString does.
TEST(ZqcLunarDate, ParsesTheFirstLunarKeyInAText) {
  const ZqcLunarDate leap = ZqcLunarDate::parseString("2023-02-10:1");
  EXPECT_EQ(leap, ZqcLunarDate(2023, 2, 10, 1));
  EXPECT_EQ(leap.make(), "2023-02-10:1");
  EXPECT_EQ(ZqcLunarDate::parseString("lunar 2024-1-5:0 and 2025-02-03:1"), ZqcLunarDate(2024, 1, 5, 0));
  // Reading from the first digit takes 12-2024-01 and then meets a dash where the colon must
  // stand, so the search moves on to 2024.
  EXPECT_EQ(ZqcLunarDate::parseString("12-2024-01-05:0"), ZqcLunarDate(2024, 1, 5, 0))
      << "a failed start gives way to a later one";
  // The last text has the right shape, but its year does not fit a 32-bit int; that too ends in
  // the default date.
  for (const char* bad : {"", "2023-02-10", "2023-02:10:1", "x-y-z:1", "99999999999-01-01:0"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ZqcLunarDate::parseString(bad), ZqcLunarDate());
  }
  // The fourth number of the raw record stays out of the key; the fifth becomes the flag after the
  // colon.
  EXPECT_EQ(ZqcLunarDate::makeKey(ZqcLunarDateRaw{2023, 2, 1, 0, 1}), "2023-02-01:1");
  EXPECT_EQ(ZqcLunarDate::makeKey(ZqcLunarDateRaw{2024, 1, 1, 0, 0}), "2024-01-01:0");
}

// nativeKey comes from the argument, not from the object. Whole texts are compared, so the order
// of the fields counts too.
TEST(ZqcWeekNumber, DumpsItsFieldsWithTheKey) {
  EXPECT_EQ(ZqcWeekNumber(11, 0, 1).toNativeJson(3).dump(),
            R"({"nStartWeekNumber":11,"nEndWeekNumber":0,"nRowSpan":1,"nativeKey":3})");
}

}  // namespace
}  // namespace moravin
