/*
 * Checks the engine's 24 yearly solar terms: which day a term falls on, what the year table holds
 * and how the time-zone offset shifts both. Check24Sekki turns a date into a term index from 0 to
 * 23, or -1 when the date has none, while _GetSekkiByYear fills a whole year at once. Both depend
 * on the global offset, so the tests that call them hold an EngineZoneGuard while they do.
 */
#include "engine/calendar_lunar_solar_terms.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine_zone_guard.h"
#include "lunar_fixture.h"

using namespace std::chrono;

TEST(CalendarLunarSolarTerms, TermDaysOf2024AtOffset8) {
  // The position in this list is the expected index: {1, 6} is term 0 and {12, 21} is term 23.
  const int kDays[24][2] = {{1, 6},  {1, 20}, {2, 4},  {2, 19}, {3, 5},   {3, 20},  {4, 4},   {4, 19},
                            {5, 5},  {5, 20}, {6, 5},  {6, 21}, {7, 6},   {7, 22},  {8, 7},   {8, 22},
                            {9, 7},  {9, 22}, {10, 8}, {10, 23}, {11, 7}, {11, 22}, {12, 6},  {12, 21}};
  EngineZoneGuard zone(8);
  CCalendarLunarSolarTerms terms;
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(terms.Check24Sekki(2024, kDays[i][0], kDays[i][1]), i);
    // the day before a term is no term day (terms are at least 14 days apart)
    EXPECT_EQ(terms.Check24Sekki(2024, kDays[i][0], kDays[i][1] - 1), -1);
  }
  tag24SekkiResult year;
  ASSERT_TRUE(terms._GetSekkiByYear(2024, &year));
  EXPECT_EQ(year.items[22].hour, 23);
  // Terms lie 15 degrees apart, starting at 285 for index 0: 285 + 5 * 15 = 360, which is stored
  // as 0.
  EXPECT_EQ(year.items[5].longitude, 0);
  EXPECT_EQ(year.items[0].longitude, 285);
  EXPECT_EQ(year.items[23].index, 23);
}

TEST(CalendarLunarSolarTerms, ZoneMovesAMidnightTerm) {
  CCalendarLunarSolarTerms terms;
  {
    EngineZoneGuard zone(8);
    EXPECT_EQ(terms.Check24Sekki(2024, 12, 6), 22);
    EXPECT_EQ(terms.Check24Sekki(2024, 12, 7), -1);
  }
  {
    // The same object now answers for offset 9, so a day kept from offset 8 would show up here.
    // The hour 23 on 6 December becomes hour 0 on the 7th.
    EngineZoneGuard zone(9);
    EXPECT_EQ(terms.Check24Sekki(2024, 12, 6), -1);
    EXPECT_EQ(terms.Check24Sekki(2024, 12, 7), 22);
    tag24SekkiResult year;
    ASSERT_TRUE(terms._GetSekkiByYear(2024, &year));
    EXPECT_EQ(year.items[22].hour, 0);
  }
}

TEST(CalendarLunarSolarTerms, YearRange) {
  EngineZoneGuard zone(8);
  CCalendarLunarSolarTerms terms;
  EXPECT_EQ(terms.Check24Sekki(1799, 12, 22), -1);
  EXPECT_EQ(terms.Check24Sekki(2100, 3, 20), -1);
  EXPECT_EQ(terms.Check24Sekki(1800, 1, 5), 0);
  EXPECT_EQ(terms.Check24Sekki(2024, 3, 1), -1);  // between two terms
  tag24SekkiResult year;
  EXPECT_FALSE(terms._GetSekkiByYear(1799, &year));
  EXPECT_FALSE(terms._GetSekkiByYear(2100, &year));
  EXPECT_FALSE(terms._GetSekkiByYear(2024, nullptr));
}

TEST(CalendarLunarSolarTerms, CalendarHelpers) {
  CCalendarLunarSolarTerms terms;
  EXPECT_EQ(terms._GetDays2MD(2024, 60), 229);  // leap year: day 60 is 29 February
  // The result is month * 100 + day; without a leap day, day 60 is 1 March, so 301.
  EXPECT_EQ(terms._GetDays2MD(2023, 60), 301);
  EXPECT_EQ(terms._GetDays2MD(2024, 366), 1231);
  EXPECT_EQ(terms._GetDays2MD(2024, 0), 100);
  EXPECT_EQ(terms._GetSolarMonthDays(1900, 2), 28);  // century rule
  EXPECT_EQ(terms._GetSolarMonthDays(2000, 2), 29);
  EXPECT_EQ(terms._GetYearDays(2024, 3, 0), 60);
  EXPECT_DOUBLE_EQ(CCalendarLunarSolarTerms::_deltaT(2000), 62.4);
  // The term's day of year lands on its calendar day: vernal equinox 2024, 20 March.
  const double n = terms._Sunlongdays(2024, 0);
  // The offset of 8 hours is added as a fraction of a day before the day count is turned into a
  // date.
  EXPECT_EQ(terms._GetDays2MD(2024, n + 8.0 / 24), 320);
}

// Outside check: the 24 term days of a dozen years across 1901-2099 agree with the
// independent reference at offset 8.
TEST(CalendarLunarSolarTerms, AgreesWithReference) {
  const std::vector<lunar_fixture::Term> ref = lunar_fixture::terms();
  // The reader returns an empty list when its file can't be opened, and the loop below would then
  // pass without checking anything.
  ASSERT_GE(ref.size(), 12u * 24u);
  EngineZoneGuard zone(8);
  CCalendarLunarSolarTerms terms;
  for (const lunar_fixture::Term& t : ref) {
    const CCalendarSolarDate d = lunar_fixture::solar(t.day);
    EXPECT_EQ(terms.Check24Sekki(d.year, d.month, d.day), t.index) << lunar_fixture::text(t.day);
  }
}
