/*
 * Drives CCalendarLogic through its paging calls against a pinned today and checks the resulting
 * page: its date, its rows as text, its paging direction and the dump it prints. Next, previous
 * and specified-date moves depend on the page already shown, so the order of calls within a test
 * matters. Building a page writes to standard output, so the tests open a gtest capture before
 * navigating and close it afterwards, either to read the text or to drop it.
 */
#include "engine/calendar_logic.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/calendar_platform_api.h"
#include "engine_today.h"
#include "engine_zone_guard.h"
#include "support/scoped_time_zone.h"

using engine_test::RowText;
using engine_test::TodayGuard;
using moravin::test::ScopedTimeZone;

namespace {

// Packs a date into one decimal number, so 29 February 2024 becomes 20240229 and a failed
// comparison prints a readable date. The day of the week is left out and has to be checked
// separately.
int Ymd(const CCalendarSolarDate& d) { return d.year * 10000 + d.month * 100 + d.day; }

struct OffsetCase {
  const char* name;
  int dispMonth, maxRows;
  CCalendarSolarDate today;
  // Counted in months for modes 2 and 3, but in pages of maxRows weeks for mode 1.
  int offset;
  int expectedPageDate;   // yyyymmdd
  const char* trace;      // what the call writes to standard output before the dump
};

}  // namespace

// Entire keeps the day of the month and clamps it: 31 March less one month is 29 February.
// Floating moves by whole pages, here 5 rows of 7 days, so 10 April plus 35 days is 15 May and
// minus 70 days is 31 January. Fixing lands on the last day of the target month, even at offset 0,
// where 2 September gives 30 September.
TEST(CalendarLogic, PageOffsetsFromToday) {
  const OffsetCase kCases[] = {
      {"entire, back over a year end", 3, 5, {2024, 3, 31, 0}, -3, 20231231, "2023-12-31"},
      {"entire, day clamped to February", 3, 5, {2024, 3, 31, 0}, -1, 20240229, "2024-2-29"},
      {"entire, forward over a year", 3, 5, {2024, 3, 31, 0}, 13, 20250430, "2025-4-30"},
      {"entire, December forward", 3, 5, {2024, 12, 15, 0}, 1, 20250115, "2025-1-15"},
      {"entire, a year back", 3, 5, {2024, 12, 15, 0}, -12, 20231215, "2023-12-15"},
      {"entire, today", 3, 5, {2024, 12, 15, 0}, 0, 20241215, "2024-12-15"},
      {"floating, one page on", 1, 5, {2024, 4, 10, 0}, 1, 20240515, "build-logic 2024-5-15"},
      {"floating, two pages back", 1, 5, {2024, 4, 10, 0}, -2, 20240131, "build-logic 2024-1-31"},
      {"fixing steps by months, on the month's last day", 2, 5, {2024, 1, 31, 0}, 1, 20240229, "2024-2-29"},
      {"fixing, today's month", 2, 5, {2024, 9, 2, 0}, 0, 20240930, "2024-9-30"},
      {"fixing, back over a year end", 2, 5, {2024, 1, 15, 0}, -1, 20231231, "2023-12-31"},
  };
  for (const OffsetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TodayGuard today(c.today.year, c.today.month, c.today.day);
    CCalendarLogic logic;
    logic.Config().SetDispMonth(c.dispMonth);
    logic.Config().SetMaxRows(c.maxRows);
    testing::internal::CaptureStdout();
    logic.GotoTodayOffsetMonth(c.offset);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Ymd(logic.GetContentDate()), c.expectedPageDate);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the dump that follows the trace is ignored.
    EXPECT_EQ(out.rfind(c.trace, 0), 0u) << out.substr(0, 40);
    EXPECT_GT(logic.GetContentRows(), 0);
  }
}

// Fixing pages step by months: offset 1 from 31 January is February's own page (by weeks
// it was March, and February had none), laid out from its first week. A month of six
// weeks gets its sixth row even when today lies in its first week.
TEST(CalendarLogic, FixingOffsetsStepByMonthsAndShowTheWholeMonth) {
  TodayGuard today(2024, 1, 31);
  CCalendarLogic logic;
  logic.Config().SetDispMonth(2);
  logic.Config().SetMaxRows(5);
  testing::internal::CaptureStdout();
  logic.GotoTodayOffsetMonth(0);
  // In the row text, # follows Saturdays and Sundays, and brackets enclose days before the page's
  // own month.
  EXPECT_EQ(RowText(logic, 0), "1/1 1/2 1/3 1/4 1/5 1/6# 1/7#");
  logic.GotoTodayOffsetMonth(1);
  EXPECT_EQ(Ymd(logic.GetContentDate()), 20240229);
  EXPECT_EQ(RowText(logic, 0), "(1/29) (1/30) (1/31) 2/1 2/2 2/3# 2/4#");
  // September 2024 starts on a Sunday: six rows from Monday, the last holding the 30th.
  logic.GotoTodayOffsetMonth(8);
  testing::internal::GetCapturedStdout();
  // The sixth row appears although SetMaxRows asked for 5: in this layout the month's length wins
  // over the limit.
  EXPECT_EQ(logic.GetContentRows(), 6);
  EXPECT_EQ(RowText(logic, 5).rfind("9/30", 0), 0u) << RowText(logic, 5);
}

TEST(CalendarLogic, EveryBuildDumpsAllItsRows) {
  TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;
  logic.Config().SetDispMonth(3);
  testing::internal::CaptureStdout();
  logic.GotoToday();
  const std::string out = testing::internal::GetCapturedStdout();
  // The bracketed number before each date is the cell's type: 3 for a plain day, 4 for today, 7
  // for the next month's marker and 2 for a blank. The marker and the blanks are printed with year
  // 0000.
  EXPECT_EQ(out.rfind("\n\n\n\n\nweeknumber = 14\t(3)2024-04-01\t", 0), 0u);
  EXPECT_NE(out.find("weeknumber = 18\t(3)2024-04-29\t(3)2024-04-30\t(7)0000-05-01\t(2)0000-00-00"), std::string::npos);
  EXPECT_NE(out.find("(4)2024-04-10"), std::string::npos);
  // The last run of six newlines must begin exactly six characters before the end, so nothing may
  // be printed after it.
  EXPECT_EQ(out.size() - out.rfind("\n\n\n\n\n\n"), 6u);
}

TEST(CalendarLogic, HugeOffsetsKeepThePage) {
  TodayGuard today(2024, 4, 10);
  for (const int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    CCalendarLogic logic;
    logic.Config().SetDispMonth(mode);
    // With this many rows, a floating page's length in days (rows times seven) no longer fits in
    // 32 bits.
    logic.Config().SetMaxRows(std::numeric_limits<int32_t>::max());
    testing::internal::CaptureStdout();
    logic.GotoToday();
    testing::internal::GetCapturedStdout();
    const std::string firstRow = RowText(logic, 0);
    // The minimum has no positive counterpart in 32 bits, so it cannot simply be negated. 5000 is
    // harmless as a number, but as months it leads more than 400 years ahead, and that page is
    // refused too.
    for (const int offset : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 5000}) {
      testing::internal::CaptureStdout();
      logic.GotoTodayOffsetMonth(offset);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(RowText(logic, 0), firstRow);
      EXPECT_EQ(Ymd(logic.GetContentDate()), 20240410);
    }
  }
}

TEST(CalendarLogic, FloatingPagesTileForwardAndBack) {
  TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;
  testing::internal::CaptureStdout();
  logic.GotoToday();
  EXPECT_EQ(RowText(logic, 0), "4/1 4/2 4/3 4/4 4/5 4/6# 4/7#");
  // M5 is the marker for May, placed in the Wednesday cell where 1 May would fall; the rest of the
  // row stays blank.
  EXPECT_EQ(RowText(logic, 4), "4/29 4/30 M5 _ _ _ _");

  logic.GotoNextPage();  // starts at the day after the last day shown, blanks before it
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionStartsAtDate);
  EXPECT_EQ(RowText(logic, 0), "(4/29) (4/30) 5/1 5/2 5/3 5/4# 5/5#");
  EXPECT_EQ(RowText(logic, 4), "5/27 5/28 5/29 5/30 5/31 M6 _");

  logic.GotoPreviousPage();  // ends at the day before the first day shown
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionEndsAtDate);
  EXPECT_EQ(RowText(logic, 0), "4/1 4/2 4/3 4/4 4/5 4/6# 4/7#");
  EXPECT_EQ(RowText(logic, 4), "4/29 4/30 M5 _ _ _ _");

  logic.GotoPreviousPage();  // a marker inside the page is trimmed off its top
  EXPECT_EQ(RowText(logic, 4), "3/25 3/26 3/27 3/28 3/29 3/30# 3/31#");
  // Five full weeks ending on Sunday 31 March begin on 26 February, so the four February days show
  // as blanks before Friday 1 March.
  EXPECT_EQ(RowText(logic, 0), "_ _ _ _ 3/1 3/2# 3/3#");
  testing::internal::GetCapturedStdout();
}

TEST(CalendarLogic, MonthLayoutsPageByMonthKeepingDirection) {
  TodayGuard today(2024, 1, 15);
  for (const int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    CCalendarLogic logic;
    logic.Config().SetDispMonth(mode);
    testing::internal::CaptureStdout();
    logic.GotoToday();
    // Set by hand so that the check after paging can show that month layouts leave the direction
    // alone, whereas floating pages overwrite it.
    logic.Builder().SetPagingDirection(kDirectionStartsAtDate);
    logic.GotoPreviousPage();
    EXPECT_EQ(Ymd(logic.GetContentDate()), 20231201);
    EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionStartsAtDate);
    logic.GotoNextPage();
    logic.GotoNextPage();
    // Paging moves to the first of the month, not to today's day number: 15 January goes back to 1
    // December, then forward through 1 January to 1 February.
    EXPECT_EQ(Ymd(logic.GetContentDate()), 20240201);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(logic.GetContentItem(0, 3).day, 1);  // 1 February 2024 is a Thursday
  }
}

TEST(CalendarLogic, SpecifiedDateChoosesDirectionAgainstThePage) {
  TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;
  testing::internal::CaptureStdout();
  logic.GotoToday();  // 1 to 30 April
  logic.GotoSpecifiedDate(2024, 4, 20);
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionNone);
  // Goes back to the April page first, because the direction is chosen by comparing the new date
  // with the days then on show.
  logic.GotoToday();
  logic.GotoSpecifiedDate(2024, 5, 1);
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionStartsAtDate);
  logic.GotoToday();
  logic.GotoSpecifiedDate(2024, 3, 31);
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionEndsAtDate);
  EXPECT_EQ(RowText(logic, 4), "3/25 3/26 3/27 3/28 3/29 3/30# 3/31#");
  // An unacceptable date keeps the page but the direction stays set.
  logic.GotoSpecifiedDate(2100, 1, 1);
  // 1 January 2100 lies after the March page, so the direction changes from ends-at to starts-at,
  // while the date remains the 31 March of the previous call.
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionStartsAtDate);
  EXPECT_EQ(Ymd(logic.GetContentDate()), 20240331);
  testing::internal::GetCapturedStdout();
}

TEST(CalendarLogic, BuildFollowsTheDayChange) {
  TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;
  testing::internal::CaptureStdout();
  // No page exists yet to compare the date with, and the direction then comes out as starts-at.
  logic.GotoSpecifiedDate(2024, 4, 10);  // fresh page: direction 2
  logic.Build();                         // still today: same date, direction kept
  EXPECT_EQ(Ymd(logic.GetContentDate()), 20240410);
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionStartsAtDate);
  // Moves the pinned day forward under the same logic object, as if midnight had passed while the
  // page was open.
  TodayGuard::Set(2024, 4, 11);
  logic.Build();  // the page is yesterday's: today's page, no direction
  EXPECT_EQ(Ymd(logic.GetContentDate()), 20240411);
  EXPECT_EQ(logic.Builder().PagingDirection(), kDirectionNone);
  EXPECT_EQ(Ymd(logic.GetToday()), 20240411);
  EXPECT_EQ(logic.GetToday().dayOfWeek, 4);
  testing::internal::GetCapturedStdout();
}

TEST(CalendarLogic, StartSetsTheZoneByLanguage) {
  const EngineZoneGuard restore(g_mac_timezone);
  // POSIX zone strings count hours west of Greenwich as positive, so XST5 means UTC-5.
  ScopedTimeZone tz("XST5");
  g_mac_timezone = kTimeZoneUnset;
  CCalendarLogic logic;
  testing::internal::CaptureStdout();
  logic.InitCalendarLogic(3);  // usa: its build reads today, which fixes the local offset
  EXPECT_EQ(g_mac_timezone, -5);
  logic.InitCalendarLogic(1);
  EXPECT_EQ(g_mac_timezone, 8);
  // Language 3 keeps an offset that is already set, so the 8 left by language 1 survives instead
  // of returning to -5.
  logic.InitCalendarLogic(3);
  EXPECT_EQ(g_mac_timezone, 8);
  logic.InitCalendarLogic(2);
  EXPECT_EQ(g_mac_timezone, 9);
  logic.InitCalendarLogic(4);
  EXPECT_EQ(g_mac_timezone, 8);
  logic.InitCalendarLogic(7);
  EXPECT_EQ(g_mac_timezone, 9);
  testing::internal::GetCapturedStdout();
  EXPECT_GT(logic.GetContentRows(), 0);
}

TEST(CalendarLogic, QueriesOutsideThePageAnswerDefaults) {
  TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;
  // Before the first build the page is empty, and queries must still answer with zero sizes and an
  // empty cell.
  EXPECT_EQ(logic.GetContentRows(), 0);
  EXPECT_EQ(logic.GetContentColumns(), 0);
  EXPECT_EQ(logic.GetContentItem(0, 0).type, kItemNone);
  testing::internal::CaptureStdout();
  logic.GotoToday();
  testing::internal::GetCapturedStdout();
  const int rows = logic.GetContentRows();
  const int columns = logic.GetContentColumns();
  // Rows and columns are counted from zero, so the counts themselves are the first positions past
  // the end.
  const int places[][2] = {{-1, 0}, {0, -1}, {rows, 0}, {0, columns}, {std::numeric_limits<int>::min(), 0}};
  for (const auto& place : places) {
    const CCalendarItem cell = logic.GetContentItem(place[0], place[1]);
    EXPECT_EQ(cell.year + cell.month + cell.day + cell.dayOfWeek + cell.row + cell.column, 0);
    // The week number of an empty cell is -1 rather than 0, so it is checked apart from the sum
    // above.
    EXPECT_EQ(cell.weekNumber, -1);
    EXPECT_EQ(cell.type, kItemNone);
  }
  for (const int index : {-1, logic.GetWeekNumberCount(), std::numeric_limits<int>::max()}) {
    const tagWeekNumberSpan span = logic.GetWeekNumberItem(index);
    EXPECT_EQ(span.startWeek + span.endWeek + span.rowSpan + span.startCount + span.endCount + span.emptyCount, 0);
  }
  EXPECT_EQ(logic.GetCalendarWeekByColumns(-1), -1);
  EXPECT_EQ(logic.GetCalendarWeekByColumns(columns), -1);
}
