#include "engine/calendar_lunar_converter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/calendar_platform_api.h"
#include "engine_zone_guard.h"
#include "lunar_fixture.h"

using namespace std::chrono;

namespace {

struct LunarCase {
  const char* name;
  int zone;
  CCalendarSolarDate solar;
  int year, month, day, leap;
};

void expectLunar(const CCalendarLunarDate& got, int year, int month, int day, int leap) {
  EXPECT_EQ(got.year, year);
  EXPECT_EQ(got.month, month);
  EXPECT_EQ(got.day, day);
  EXPECT_EQ(got.reserved, 0);
  EXPECT_EQ(got.isLeap, leap);
}

}  // namespace

TEST(CalendarLunarConverter, WorkedExamples) {
  const LunarCase kCases[] = {
      {"new year 2024", 8, {2024, 2, 10, 0}, 2024, 1, 1, 0},
      {"eve of 2024, 30-day month 12", 8, {2024, 2, 9, 0}, 2023, 12, 30, 0},
      {"January in lunar month 12 belongs to the year before", 8, {2024, 1, 15, 0}, 2023, 12, 5, 0},
      {"leap month 2 of 2023 starts", 8, {2023, 3, 22, 0}, 2023, 2, 1, 1},
      {"leap month 2 of 2023 ends", 8, {2023, 4, 19, 0}, 2023, 2, 29, 1},
      {"month 3 after the leap month", 8, {2023, 4, 20, 0}, 2023, 3, 1, 0},
      {"leap month 4 of 2020", 8, {2020, 5, 23, 0}, 2020, 4, 1, 1},
      {"new moon 23:32 at offset 8 starts the month", 8, {2020, 2, 23, 0}, 2020, 2, 1, 0},
      {"same new moon is 00:32 next day at offset 9", 9, {2020, 2, 23, 0}, 2020, 1, 30, 0},
      {"offset 9 next day", 9, {2020, 2, 24, 0}, 2020, 2, 1, 0},
      {"dayOfWeek is not read", 8, {2024, 2, 10, 6}, 2024, 1, 1, 0},
      {"day before the pinned month, offset 9", 9, {2017, 2, 25, 0}, 2017, 1, 29, 0},
      {"day after the pinned month, offset 9", 9, {2017, 3, 28, 0}, 2017, 3, 1, 0},
      // 2033 has a month without a principal term in autumn, but its solstice
      // year holds only 12 months: no leap there; the leap month is 11.
      {"mid-autumn 2033 falls in month 8", 8, {2033, 9, 8, 0}, 2033, 8, 15, 0},
      {"2033 month 9 holds the equinox", 8, {2033, 9, 23, 0}, 2033, 9, 1, 0},
      {"leap month 11 of 2033 starts", 8, {2033, 12, 22, 0}, 2033, 11, 1, 1},
      {"leap month 11 of 2033 ends in January", 8, {2034, 1, 19, 0}, 2033, 11, 29, 1},
      {"month 12 of 2033 follows the leap month", 8, {2034, 1, 20, 0}, 2033, 12, 1, 0},
      {"mid-autumn 2033 at offset 9", 9, {2033, 9, 8, 0}, 2033, 8, 15, 0},
  };
  CCalendarLunarConverter converter;
  for (const LunarCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EngineZoneGuard zone(c.zone);
    expectLunar(converter.Converter(c.solar), c.year, c.month, c.day, c.leap);
  }
}

// Lunar 2017 month 2 is pinned day by day in every zone, also where the series
// alone would start it a day late (offset 9).
TEST(CalendarLunarConverter, PinnedMonthOf2017InEveryZone) {
  CCalendarLunarConverter converter;
  for (int zone : {8, 9, 0, -5, 5}) {
    EngineZoneGuard guard(zone);
    const sys_days first = year{2017} / February / 26;
    for (int n = 1; n <= 30; ++n) {
      SCOPED_TRACE("zone " + std::to_string(zone) + " day " + std::to_string(n));
      expectLunar(converter.Converter(lunar_fixture::solar(first + days{n - 1})), 2017, 2, n, 0);
    }
  }
}

TEST(CalendarLunarConverter, DayNumbersAndAngles) {
  EXPECT_EQ(CCalendarLunarConverter::_YMDT2JD(2000, 1, 1, 0, 0, 0), 2451544);
  EXPECT_EQ(CCalendarLunarConverter::_YMDT2JD(2017, 2, 26, 0, 0, 0), 2457810);
  EXPECT_DOUBLE_EQ(CCalendarLunarConverter::_YMDT2JD(2017, 2, 26, 18, 0, 0), 2457810.75);

  EXPECT_DOUBLE_EQ(CCalendarLunarConverter::_NORMALIZATION_ANGLE(370), 10);
  EXPECT_DOUBLE_EQ(CCalendarLunarConverter::_NORMALIZATION_ANGLE(-10), 350);
  EXPECT_DOUBLE_EQ(CCalendarLunarConverter::_NORMALIZATION_ANGLE(-730), 350);
  EXPECT_DOUBLE_EQ(CCalendarLunarConverter::_NORMALIZATION_ANGLE(0), 0);

  // The sun stands near 280 degrees on 1 January 2000 and the series stays in range.
  const double sun = CCalendarLunarConverter::_LONGITUDE_SUN(0);
  EXPECT_NEAR(sun, 280.46, 0.1);
  const double moon = CCalendarLunarConverter::_LONGITUDE_MOON(0.25);
  EXPECT_GE(moon, 0);
  EXPECT_LT(moon, 360);

  EXPECT_FALSE(CCalendarLunarConverter::_JD2YMDT(2451544, nullptr));
  tagSolarKyurekiYMDT t;
  ASSERT_TRUE(CCalendarLunarConverter::_JD2YMDT(2451544.75, &t));
  EXPECT_EQ(t.hour, 18);
  EXPECT_EQ(t.minute, 0);
}

// The inverse formula gives back the year and month of every date 1700-2299.
TEST(CalendarLunarConverter, DayNumberRoundTripOverSixCenturies) {
  int mismatches = 0;
  for (sys_days d = year{1700} / January / 1; d <= sys_days{year{2299} / December / 31}; d += days{1}) {
    const CCalendarSolarDate s = lunar_fixture::solar(d);
    tagSolarKyurekiYMDT out;
    CCalendarLunarConverter::_JD2YMDT(CCalendarLunarConverter::_YMDT2JD(s.year, s.month, s.day, 0, 0, 0), &out);
    if (out.year != s.year || out.month != s.month) {
      if (++mismatches <= 5) ADD_FAILURE() << lunar_fixture::text(d) << " -> " << out.year << "-" << out.month;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CalendarLunarConverter, SearchesReportMissingOutput) {
  CCalendarLunarConverter converter;
  EXPECT_FALSE(converter._before_nibun(2451544, nullptr));
  EXPECT_FALSE(converter._calc_chu(2451544, nullptr));
}

// The preceding equinox/solstice and new moon lie at or before the time, within
// a season and a month (searched from 2024-02-10 00:00 at offset 8).
TEST(CalendarLunarConverter, SearchesFindThePrecedingEvents) {
  EngineZoneGuard zone(8);
  CCalendarLunarConverter converter;
  const double t = CCalendarLunarConverter::_YMDT2JD(2024, 2, 10, 0, 0, 0);
  tagSolarKyurekiNibun nibun;
  ASSERT_TRUE(converter._before_nibun(t, &nibun));
  EXPECT_EQ(nibun.longitude, 270);  // winter solstice, 2023-12-22 11:27 China time
  EXPECT_NEAR(nibun.time, CCalendarLunarConverter::_YMDT2JD(2023, 12, 22, 11, 27, 0), 0.01);
  tagSolarKyurekiChu chu;
  ASSERT_TRUE(converter._calc_chu(t, &chu));
  EXPECT_EQ(chu.longitude, 300);  // major cold, 2024-01-20
  EXPECT_EQ(static_cast<int>(chu.time), static_cast<int>(CCalendarLunarConverter::_YMDT2JD(2024, 1, 20, 0, 0, 0)));
  // The new moon of 2024-02-10 06:59 China time.
  EXPECT_NEAR(converter._calc_saku(t + 1), CCalendarLunarConverter::_YMDT2JD(2024, 2, 10, 6, 59, 0), 0.01);
}

// Outside check against the independent reference (China time, offset 8): every
// lunar month 1901-2100 must start on the same day with the same number, leap
// flag and year, and the day before must close the previous month with its
// length. The engine is kept exactly as computed; the months where it and the
// reference disagree are listed here.
TEST(CalendarLunarConverter, AgreesWithReferenceExceptKnownMonths) {
  const std::set<std::string> kKnownDifferences = {
      // the series puts these new moons a day later than the reference
      "1914-11-17", "1914-12-17", "1916-02-03", "1916-03-04", "1920-11-10", "1920-12-10",
      "2089-09-04", "2089-10-04", "2097-08-07", "2097-09-06",
  };
  const std::vector<lunar_fixture::Month> months = lunar_fixture::months();
  ASSERT_GT(months.size(), 2400u);  // 200 years of months
  EngineZoneGuard zone(8);
  CCalendarLunarConverter converter;
  std::set<std::string> differing;
  for (size_t i = 1; i < months.size(); ++i) {
    const lunar_fixture::Month& m = months[i];
    const lunar_fixture::Month& prev = months[i - 1];
    const CCalendarLunarDate first = converter.Converter(lunar_fixture::solar(m.start));
    const CCalendarLunarDate last = converter.Converter(lunar_fixture::solar(m.start - days{1}));
    const bool same = first.year == m.year && first.month == m.month && first.day == 1 && first.isLeap == m.leap &&
                      last.year == prev.year && last.month == prev.month && last.day == prev.days &&
                      last.isLeap == prev.leap;
    if (!same) differing.insert(lunar_fixture::text(m.start));
  }
  EXPECT_EQ(differing, kKnownDifferences);
}

// The months around the leap month of 2033 start on the same days at offset 9
// (no new moon or term of that stretch lies within an hour of midnight).
TEST(CalendarLunarConverter, MonthsAround2033AgreeAtOffsetNine) {
  EngineZoneGuard zone(9);
  CCalendarLunarConverter converter;
  const sys_days from = year{2033} / July / 1;
  const sys_days to = year{2034} / March / 1;
  const std::vector<lunar_fixture::Month> months = lunar_fixture::months();
  int checked = 0;
  for (size_t i = 1; i < months.size(); ++i) {
    const lunar_fixture::Month& m = months[i];
    if (m.start < from || m.start > to) continue;
    SCOPED_TRACE(lunar_fixture::text(m.start));
    expectLunar(converter.Converter(lunar_fixture::solar(m.start)), m.year, m.month, 1, m.leap);
    const lunar_fixture::Month& prev = months[i - 1];
    expectLunar(converter.Converter(lunar_fixture::solar(m.start - days{1})), prev.year, prev.month, prev.days,
                prev.leap);
    ++checked;
  }
  EXPECT_EQ(checked, 8);
}
