/*
 * Checks how two dates become a number of pages and whether a day belongs to the month being
 * shown. getPageCount() gives the month difference for kEntire and kFixing, and whole blocks of
 * weeks for kFloating. Both counts are distances from the first page, so the page holding the
 * first date is number 0.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_paging.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using namespace std::chrono;
using P = ZIDeviviraPaging;

TEST(ZIDeviviraPaging, MonthCount) {
  // 200 years x 12 + 11 months = 2411. Days of the month are ignored, so March 31 to March 1 gives
  // 0.
  EXPECT_EQ(P::getMonthCount(1900y / January / 1d, 2100y / December / 31d), 2411);
  EXPECT_EQ(P::getMonthCount(2024y / March / 31d, 2024y / March / 1d), 0);
  EXPECT_EQ(P::getMonthCount(2024y / December / 1d, 2025y / January / 1d), 1);
}

TEST(ZIDeviviraPaging, WeekCount) {
  struct Case {
    const char* name;
    int maxRow;
    int start;
    year_month_day first, last;
    long expected;
  };
  // 2024-03-06 is a Wednesday; its Monday week starts 03-04, its Sunday week 03-03.
  const Case kCases[] = {
      {"same week gives 0", 5, 1, 2024y / March / 6d, 2024y / March / 10d, 0},
      {"35 days from the week's Monday is one page of five rows", 5, 1, 2024y / March / 6d, 2024y / April / 8d, 1},
      {"one day short of a page", 5, 1, 2024y / March / 6d, 2024y / April / 7d, 0},
      {"Sunday start moves the week's first day back", 5, 7, 2024y / March / 6d, 2024y / April / 7d, 1},
      {"one row per page counts weeks", 1, 1, 2024y / March / 4d, 2024y / March / 25d, 3},
      {"a max row of 0 counts as 1", 0, 1, 2024y / March / 4d, 2024y / March / 25d, 3},
      {"a negative max row counts as 1", -5, 1, 2024y / March / 4d, 2024y / March / 25d, 3},
      {"a weekday out of range counts as Monday", 1, 42, 2024y / March / 6d, 2024y / March / 11d, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Days run from the start of the first date's week and are divided, rounding down, by 7 x
    // rows: 03-04 to 04-08 is 35 days, one page of five rows.
    EXPECT_EQ(P::getWeekCount(c.maxRow, c.start, c.first, c.last), c.expected);
  }
}

TEST(ZIDeviviraPaging, PageCountFollowsTheDisplayMode) {
  const auto first = 1900y / January / 1d;
  const auto last = 2100y / December / 31d;
  EXPECT_EQ(P::getPageCount(P::kEntire, 5, 1, first, last), 2411);
  // 1900-01-01 was a Monday: 73,414 days to 2100-12-31, in pages of 35 days.
  EXPECT_EQ(P::getPageCount(P::kFloating, 5, 1, first, last), 73414 / 35);
  EXPECT_EQ(P::getPageCount(P::kFixing, 5, 1, first, last), 2411) << "a page per month, as the engine pages it";
}

TEST(ZIDeviviraPaging, IsCurrentMonth) {
  // Months are compared under kEntire alone; the other two modes treat a day of any month as
  // current.
  EXPECT_TRUE(P::isCurrentMonth(P::kFloating, 3, 4));
  EXPECT_TRUE(P::isCurrentMonth(P::kFixing, 3, 4));
  EXPECT_TRUE(P::isCurrentMonth(P::kEntire, 3, 3));
  EXPECT_FALSE(P::isCurrentMonth(P::kEntire, 3, 4));
  // With no month to compare against, the day counts as current and does not fade.
  EXPECT_TRUE(P::isCurrentMonth(P::kEntire, std::nullopt, 4)) << "page not cached";
}

}  // namespace
}  // namespace moravin
