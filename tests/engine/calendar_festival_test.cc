#include "engine/calendar_festival.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/calendar_logic.h"
#include "engine_zone_guard.h"

namespace {

struct FestivalCase {
  const char* name;
  int32_t language;
  CCalendarSolarDate date;
  int32_t code;
};

std::string trace(const FestivalCase& c) {
  return std::string(c.name) + " (language " + std::to_string(c.language) + ", " + std::to_string(c.date.year) +
         "-" + std::to_string(c.date.month) + "-" + std::to_string(c.date.day) + ")";
}

}  // namespace

TEST(CalendarFestival, SolarRulesPerLanguage) {
  const FestivalCase kCases[] = {
      // usa: own rules before the common ones, Easter on the first call of a year
      {"Easter Sunday beats April Fools' Day", 3, {2018, 4, 1, 0}, 4003},
      {"Good Friday beats World Health Day", 3, {2023, 4, 7, 0}, 4004},
      {"Easter 2024", 3, {2024, 3, 31, 0}, 4003},
      {"Good Friday 2024", 3, {2024, 3, 29, 0}, 4004},
      {"Good Friday in the month before Easter", 3, {2018, 3, 30, 0}, 4004},
      {"Independence Day", 3, {2024, 7, 4, 0}, 4000},
      {"first Monday of September", 3, {2024, 9, 2, 0}, 4002},
      {"first Sunday of June", 3, {2024, 6, 2, 0}, 1006},
      {"third Monday of January", 3, {2024, 1, 15, 0}, 4001},
      {"1 April without Easter", 3, {2024, 4, 1, 0}, 1002},
      {"Easter holds in any year", 3, {2100, 3, 28, 0}, 4003},
      // kor
      {"Christmas is Korean", 2, {2024, 12, 25, 0}, 3006},
      {"Korean arbor day", 2, {2024, 4, 5, 0}, 1013},
      {"Hangul day", 2, {2024, 10, 9, 0}, 3005},
      // jpn
      {"Japanese new year", 7, {2024, 1, 1, 0}, 5000},
      {"second Monday of January", 7, {2024, 1, 8, 0}, 5001},
      {"third Monday of July", 7, {2024, 7, 15, 0}, 5008},
      {"third Monday of September", 7, {2024, 9, 16, 0}, 5009},
      {"second Monday of October", 7, {2024, 10, 14, 0}, 5010},
      {"23 November is a fourth Thursday too", 7, {2023, 11, 23, 0}, 5012},
      {"Japan falls through to Thanksgiving", 7, {2024, 11, 28, 0}, 1009},
      // chs
      {"chs new year is the common one", 1, {2024, 1, 1, 0}, 1000},
      {"Mother's Day, second Sunday of May", 1, {2024, 5, 12, 0}, 1015},
      {"Youth Day", 1, {2024, 5, 4, 0}, 2001},
      {"Father's Day, third Sunday of June", 1, {2024, 6, 16, 0}, 1016},
      {"National Day", 1, {2024, 10, 1, 0}, 2004},
      {"Labour Day is common", 1, {2024, 5, 1, 0}, 1005},
      {"other November dates are nothing", 1, {2024, 11, 11, 0}, 0},
      // cht
      {"cht Mother's Day", 4, {2024, 5, 12, 0}, 1015},
      {"28 February", 4, {2024, 2, 28, 0}, 2005},
      {"cht Children's Day", 4, {2024, 4, 4, 0}, 1006},
      {"cht Father's Day", 4, {2024, 8, 8, 0}, 1016},
      {"Double Ten", 4, {2024, 10, 10, 0}, 2006},
      // the short rule sets
      {"rus Children's Day", 5, {2024, 6, 1, 0}, 1006},
      {"deu September Children's Day", 6, {2024, 9, 20, 0}, 1006},
      {"eng 14 July", 8, {2024, 7, 14, 0}, 1006},
      {"eng Thanksgiving from the common rules", 8, {2024, 11, 28, 0}, 1009},
      {"vit Reunification Day", 9, {2024, 4, 30, 0}, 6000},
      {"vit National Day", 9, {2024, 9, 2, 0}, 6002},
      {"tha second Saturday of January", 10, {2024, 1, 13, 0}, 1006},
      {"tha first Saturday is nothing", 10, {2024, 1, 6, 0}, 0},
      {"tha Thanksgiving", 10, {2024, 11, 28, 0}, 1009},
      // unknown languages answer the common rules
      {"language 0 Christmas", 0, {2024, 12, 25, 0}, 1011},
      {"language 11 Thanksgiving", 11, {2024, 11, 28, 0}, 1009},
      {"language 11 New Year's Eve", 11, {2024, 12, 31, 0}, 1012},
      {"nothing on 27 November", 11, {2024, 11, 27, 0}, 0},
      // n-th weekday rules never hold outside 1900-2099; fixed dates do
      {"no Thanksgiving in 2100", 1, {2100, 11, 25, 0}, 0},
      {"Christmas in 2100", 1, {2100, 12, 25, 0}, 1011},
  };
  CCalendarFestival festival(nullptr);
  for (const FestivalCase& c : kCases) {
    SCOPED_TRACE(trace(c));
    EXPECT_EQ(festival.GetFestivalBySolar(c.language, c.date), c.code);
  }
}

TEST(CalendarFestival, NthWeekdayOfMonth) {
  CCalendarFestival festival(nullptr);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2024, 5, 2, 0), 12);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2024, 2, 5, 4), 29);  // leap day is the fifth Thursday
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2023, 2, 5, 4), -1);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2000, 2, 5, 2), 29);  // 2000 is a leap year
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2024, 13, 1, 0), -1);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2024, 0, 1, 0), -1);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(1899, 5, 1, 0), -1);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(2100, 5, 1, 0), -1);
  EXPECT_EQ(festival._GetDayByWeekNumberOfMonth(1900, 1, 1, 1), 1);  // 1900-01-01 was a Monday
}

TEST(CalendarFestival, EasterAndGoodFriday) {
  struct Easter {
    int year, month, day, fridayMonth, fridayDay;
  };
  const Easter kYears[] = {{1900, 4, 15, 4, 13}, {2018, 4, 1, 3, 30},  {2019, 4, 21, 4, 19},
                           {2024, 3, 31, 3, 29}, {2025, 4, 20, 4, 18}, {2038, 4, 25, 4, 23},
                           {2285, 3, 22, 3, 20}};
  CCalendarFestival festival(nullptr);
  for (const Easter& e : kYears) {
    SCOPED_TRACE(e.year);
    int month = 0, day = 0;
    // Friday first, then Sunday: the one-year cache must not change either answer.
    ASSERT_TRUE(festival._GetGoodFriday(e.year, &month, &day));
    EXPECT_EQ(month, e.fridayMonth);
    EXPECT_EQ(day, e.fridayDay);
    ASSERT_TRUE(festival._GetEasterDay2(e.year, &month, &day));
    EXPECT_EQ(month, e.month);
    EXPECT_EQ(day, e.day);
  }
  int month = 0;
  EXPECT_FALSE(festival._GetGoodFriday(2024, &month, nullptr));
}

// Lunar rules read lunar dates through the logic, at offset 8.
TEST(CalendarFestival, LunarRulesPerLanguage) {
  const FestivalCase kCases[] = {
      {"new year", 1, {2024, 2, 10, 0}, 20000},
      {"lantern festival", 1, {2024, 2, 24, 0}, 20001},
      {"dragon boat", 1, {2024, 6, 10, 0}, 20002},
      {"double seventh", 1, {2024, 8, 10, 0}, 20003},
      {"ghost festival", 1, {2024, 8, 18, 0}, 20004},
      {"mid-autumn", 1, {2024, 9, 17, 0}, 20005},
      {"double ninth", 1, {2024, 10, 11, 0}, 20006},
      {"laba", 1, {2024, 1, 18, 0}, 20007},
      {"little new year", 1, {2024, 2, 2, 0}, 20008},
      {"eve on day 30", 1, {2024, 2, 9, 0}, 20009},
      {"eve on day 29", 1, {2025, 1, 28, 0}, 20009},
      {"day 29 of a 30-day month 12 is no eve", 1, {2024, 2, 8, 0}, 0},
      {"leap month day 15 is nothing", 1, {2023, 4, 5, 0}, 0},
      {"cht has no little new year", 4, {2024, 2, 2, 0}, 0},
      {"cht eve", 4, {2024, 2, 9, 0}, 20009},
      {"cht mid-autumn", 4, {2024, 9, 17, 0}, 20005},
      {"kor Buddha's birthday", 2, {2020, 4, 30, 0}, 20010},
      {"kor leap month 4 day 8 is nothing", 2, {2020, 5, 30, 0}, 0},
      {"kor mid-autumn", 2, {2024, 9, 17, 0}, 20005},
      {"kor has no lantern festival", 2, {2024, 2, 24, 0}, 0},
      {"kor new year", 2, {2024, 2, 10, 0}, 20000},
      {"vit 3/10", 9, {2024, 4, 18, 0}, 20012},
      {"vit has no double seventh", 9, {2024, 8, 10, 0}, 0},
      {"vit eve", 9, {2024, 2, 9, 0}, 20009},
      {"usa has no lunar rules", 3, {2024, 2, 10, 0}, 0},
      {"language 0", 0, {2024, 2, 10, 0}, 0},
      {"language 11", 11, {2024, 2, 10, 0}, 0},
  };
  EngineZoneGuard zone(8);
  CCalendarLogic logic;
  CCalendarFestival festival(&logic);
  for (const FestivalCase& c : kCases) {
    SCOPED_TRACE(trace(c));
    EXPECT_EQ(festival.GetFestivalByLunar(c.language, c.date), c.code);
  }
}

TEST(CalendarFestival, WithoutLogicLunarDatesAreZero) {
  CCalendarFestival festival(nullptr);
  const CCalendarLunarDate lunar = festival._GetLunarDate({2024, 2, 10, 0});
  EXPECT_EQ(lunar.year, 0);
  EXPECT_EQ(lunar.month, 0);
  EXPECT_EQ(lunar.day, 0);
  EXPECT_EQ(festival.GetFestivalByLunar(1, {2024, 2, 10, 0}), 0);
}
