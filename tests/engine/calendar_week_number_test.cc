/*
 * Checks week numbers under two rules: rule 1 follows ISO 8601, and the other rule values tried
 * count from the week holding 1 January, with weeks starting on Monday. A table pins the edge
 * cases, including inputs answered with -1, and a day-by-day walk compares rule 1 with a
 * separately computed week for 1900 to 2099.
 */
#include "engine/calendar_week_number.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct WeekCase {
  const char* name;
  int year, month, day, rule, week;
};

}  // namespace

TEST(CalendarWeekNumber, BothRules) {
  // The 54 comes about like this: 1 January 2012 is a Sunday and makes up week 1 alone, week 2
  // starts on the 2nd, and 31 December lies 364 days, or 52 weeks, after that.
  const WeekCase kCases[] = {
      {"ISO: 30 Dec 2024 opens week 1 of 2025", 2024, 12, 30, 1, 1},
      {"ISO: 3 Jan 2021 still in week 53 of 2020", 2021, 1, 3, 1, 53},
      {"ISO: 1 Jan 2023 in week 52 of 2022", 2023, 1, 1, 1, 52},
      {"ISO: 1 Jan 2024 is a Monday", 2024, 1, 1, 1, 1},
      {"ISO: day past month end counts on (2023-03-02)", 2023, 2, 30, 1, 9},
      {"ISO: last supported day", 2099, 12, 31, 1, 53},
      {"from January: 1 Jan 2023 (Sunday) is week 1", 2023, 1, 1, 2, 1},
      {"from January: the next Monday starts week 2", 2023, 1, 2, 2, 2},
      {"from January: 30 Dec 2024", 2024, 12, 30, 2, 53},
      {"from January: leap year starting on Sunday has 54", 2012, 12, 31, 2, 54},
      {"any rule but 1 counts from January", 2023, 1, 2, 7, 2},
      {"year after the range", 2100, 1, 1, 1, -1},
      {"year before the range", 1899, 12, 31, 2, -1},
      {"month 0", 2024, 0, 10, 1, -1},
      {"day 32", 2024, 1, 32, 2, -1},
  };
  CCalendarWeekNumber weeks;
  for (const WeekCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weeks.GetWeekNumber(c.year, c.month, c.day, c.rule), c.week);
    EXPECT_EQ(weeks.GetWeekNumber(c.year, c.month, c.day, c.rule), c.week);  // memoised answer agrees
  }
}

// Independent check of the ISO rule against the definition over the whole range:
// the week of a day is the week (from 1) of its Thursday within that Thursday's year.
TEST(CalendarWeekNumber, IsoMatchesThursdayDefinitionEveryDay) {
  using namespace std::chrono;
  CCalendarWeekNumber weeks;
  for (sys_days day = sys_days{1900y / January / 1}; day <= sys_days{2099y / December / 31}; day += days{1}) {
    const year_month_day ymd{day};
    const int isoWeekday = static_cast<int>(weekday{day}.iso_encoding());
    const sys_days thursday = day + days{4 - isoWeekday};
    // Near New Year the Thursday may lie in another year: Sunday 3 January 2021 goes back 3 days
    // to 31 December 2020, and 365 / 7 + 1 gives week 53.
    const year thursdayYear = year_month_day{thursday}.year();
    const int expected = static_cast<int>((thursday - sys_days{thursdayYear / January / 1}).count() / 7 + 1);
    const int got = weeks.GetWeekNumber(int{ymd.year()}, static_cast<int>(unsigned{ymd.month()}),
                                        static_cast<int>(unsigned{ymd.day()}), 1);
    if (got != expected) {
      ADD_FAILURE() << int{ymd.year()} << "-" << unsigned{ymd.month()} << "-" << unsigned{ymd.day()} << ": " << got
                    << " != " << expected;
      // A wrong rule could fail on thousands of days, so the walk stops at the first.
      break;
    }
  }
}
