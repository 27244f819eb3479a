#include "engine/calendar_logic_build.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/calendar_logic.h"
#include "engine_today.h"

using engine_test::LabelText;
using engine_test::QuietStdout;
using engine_test::RowText;
using engine_test::TodayGuard;

namespace {

// Options of one page; defaults are the engine's (Monday start, Saturday and
// Sunday break days, ISO weeks, start week 1, month interval shown).
struct PageOptions {
  int dispMonth = 1;
  int maxRows = 5;
  int passedWeeks = 1;
  int startDay = 1;
  int startWeek = 1;
  int rule = 1;
  bool showInterval = true;
  bool showBreakColumns = true;
  int direction = kDirectionNone;
};

void Configure(CCalendarLogic& logic, const PageOptions& o) {
  CCalendarConfig& config = logic.Config();
  config.SetDispMonth(o.dispMonth);
  config.SetMaxRows(o.maxRows);
  config.SetPassedWeeks(o.passedWeeks);
  config.SetStartDayOfWeek(o.startDay);
  config.SetStartWeekNumber(o.startWeek);
  config.SetWeekNumberCalcType(o.rule);
  config.SetShowMonthInterval(o.showInterval);
  config.SetShowBreakDayOfWeek(o.showBreakColumns);
  logic.Builder().SetPagingDirection(o.direction);
}

std::vector<std::string> Rows(const CCalendarLogic& logic) {
  std::vector<std::string> rows;
  for (int r = 0; r < logic.GetContentRows(); ++r) rows.push_back(RowText(logic, r));
  return rows;
}

struct PageCase {
  const char* name;
  PageOptions options;
  CCalendarSolarDate date;
  std::vector<std::string> rows;  // every visible row
  std::string labels;
};

}  // namespace

// The worked pages, today 2024-04-10.
TEST(CalendarLogicBuild, WorkedPages) {
  const PageCase kCases[] = {
      {"entire, month interval shown",
       {.dispMonth = 3},
       {2024, 4, 10, 0},
       {"4/1 4/2 4/3 4/4 4/5 4/6# 4/7#", "4/8 4/9 4/10* 4/11 4/12 4/13# 4/14#", "4/15 4/16 4/17 4/18 4/19 4/20# 4/21#",
        "4/22 4/23 4/24 4/25 4/26 4/27# 4/28#", "4/29 4/30 M5 _ _ _ _"},
       "14:1 15:1 16:1 17:1 18:1"},
      {"entire, month interval hidden",
       {.dispMonth = 3, .showInterval = false},
       {2024, 4, 10, 0},
       {"4/1 4/2 4/3 4/4 4/5 4/6# 4/7#", "4/8 4/9 4/10* 4/11 4/12 4/13# 4/14#", "4/15 4/16 4/17 4/18 4/19 4/20# 4/21#",
        "4/22 4/23 4/24 4/25 4/26 4/27# 4/28#", "4/29 4/30 5/1 5/2 5/3 5/4# 5/5#"},
       "14:1 15:1 16:1 17:1 18:1"},
      {"entire, break-day columns hidden: the blank first row goes",
       {.dispMonth = 3, .showBreakColumns = false},
       {2024, 6, 10, 0},
       {"6/3 6/4 6/5 6/6 6/7", "6/10 6/11 6/12 6/13 6/14", "6/17 6/18 6/19 6/20 6/21", "6/24 6/25 6/26 6/27 6/28"},
       "23:1 24:1 25:1 26:1"},
      {"entire, a later day of the month lays out the same month",
       {.dispMonth = 3},
       {2024, 6, 28, 0},
       {"(5/27) (5/28) (5/29) (5/30) (5/31) 6/1# 6/2#", "6/3 6/4 6/5 6/6 6/7 6/8# 6/9#",
        "6/10 6/11 6/12 6/13 6/14 6/15# 6/16#", "6/17 6/18 6/19 6/20 6/21 6/22# 6/23#",
        "6/24 6/25 6/26 6/27 6/28 6/29# 6/30#"},
       "22:1 23:1 24:1 25:1 26:1"},
      {"floating across a month: marker cuts the row, label spans two rows",
       {},
       {2024, 4, 25, 0},
       {"4/15 4/16 4/17 4/18 4/19 4/20# 4/21#", "4/22 4/23 4/24 4/25 4/26 4/27# 4/28#", "4/29 4/30 M5 _ _ _ _",
        "_ _ 5/1 5/2 5/3 5/4# 5/5#", "5/6 5/7 5/8 5/9 5/10 5/11# 5/12#"},
       "16:1 17:1 18:2 19:1"},
      {"floating with a Sunday start labels a row by its Monday",
       {.startDay = 0},
       {2024, 4, 25, 0},
       {"4/14# 4/15 4/16 4/17 4/18 4/19 4/20#", "4/21# 4/22 4/23 4/24 4/25 4/26 4/27#", "4/28# 4/29 4/30 M5 _ _ _",
        "_ _ _ 5/1 5/2 5/3 5/4#", "5/5# 5/6 5/7 5/8 5/9 5/10 5/11#"},
       "16:1 17:1 18:2 19:1"},
      {"fixing: the next month's marker row joins the label above",
       {.dispMonth = 2, .maxRows = 6},
       {2024, 6, 10, 0},
       {"(5/27) (5/28) (5/29) (5/30) (5/31) 6/1# 6/2#", "6/3 6/4 6/5 6/6 6/7 6/8# 6/9#",
        "6/10 6/11 6/12 6/13 6/14 6/15# 6/16#", "6/17 6/18 6/19 6/20 6/21 6/22# 6/23#",
        "6/24 6/25 6/26 6/27 6/28 6/29# 6/30#", "M7 _ _ _ _ _ _"},
       "22:1 23:1 24:1 25:1 26:2"},
      {"floating with more passed weeks than rows leaves the date out",
       {.maxRows = 3, .passedWeeks = 5},
       {2024, 4, 25, 0},
       {"3/18 3/19 3/20 3/21 3/22 3/23# 3/24#", "3/25 3/26 3/27 3/28 3/29 3/30# 3/31#", "M4 _ _ _ _ _ _"},
       "12:1 13:2"},
      {"weeks from January: a row of weeks 53 and 1 is labelled 1-1",
       {.dispMonth = 3, .rule = 2},
       {2026, 1, 10, 0},
       {"(12/29) (12/30) (12/31) 1/1 1/2 1/3# 1/4#", "1/5 1/6 1/7 1/8 1/9 1/10# 1/11#",
        "1/12 1/13 1/14 1/15 1/16 1/17# 1/18#", "1/19 1/20 1/21 1/22 1/23 1/24# 1/25#",
        "1/26 1/27 1/28 1/29 1/30 1/31# M2"},
       "1-1:1 2:1 3:1 4:1 5:1"},
      {"a day past the month's end lays out its real week",
       {},
       {2024, 2, 31, 0},
       {"2/19 2/20 2/21 2/22 2/23 2/24# 2/25#", "2/26 2/27 2/28 2/29 M3 _ _", "_ _ _ _ 3/1 3/2# 3/3#",
        "3/4 3/5 3/6 3/7 3/8 3/9# 3/10#", "3/11 3/12 3/13 3/14 3/15 3/16# 3/17#"},
       "8:1 9:2 10:1 11:1"},
  };
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  for (const PageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CCalendarLogic logic;
    Configure(logic, c.options);
    logic.Builder()._BuildCalendar(c.date.year, c.date.month, c.date.day);
    EXPECT_EQ(Rows(logic), c.rows);
    EXPECT_EQ(LabelText(logic), c.labels);
    const CCalendarSolarDate page = logic.GetContentDate();
    EXPECT_EQ(page.year * 10000 + page.month * 100 + page.day, c.date.year * 10000 + c.date.month * 100 + c.date.day);
    EXPECT_EQ(page.dayOfWeek, 0);
  }
}

TEST(CalendarLogicBuild, CellRecordsCarryRowColumnWeekAndTodayFlag) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.dispMonth = 3});
  logic.Builder()._BuildCalendar(2024, 4, 10);
  EXPECT_TRUE(logic.IsTodayInBoard());
  const CCalendarItem todayCell = logic.GetContentItem(1, 2);
  EXPECT_EQ(todayCell.year, 2024);
  EXPECT_EQ(todayCell.dayOfWeek, 3);
  EXPECT_EQ(todayCell.weekNumber, 15);
  EXPECT_EQ(todayCell.row, 1);
  EXPECT_EQ(todayCell.column, 2);
  EXPECT_EQ(todayCell.type, kItemToday);
  const CCalendarItem marker = logic.GetContentItem(4, 2);
  EXPECT_EQ(marker.year * 100 + marker.month * 10 + marker.day, 51);
  EXPECT_EQ(marker.weekNumber, -1);
  const CCalendarItem filler = logic.GetContentItem(4, 6);
  EXPECT_EQ(filler.year + filler.month + filler.day + filler.dayOfWeek, 0);
  EXPECT_EQ(filler.weekNumber, -1);

  // A blank lead cell keeps its real date (and week) but no weekday.
  logic.Builder()._BuildCalendar(2024, 6, 10);
  EXPECT_FALSE(logic.IsTodayInBoard());
  const CCalendarItem lead = logic.GetContentItem(0, 0);
  EXPECT_EQ(lead.type, kItemBlank);
  EXPECT_EQ(lead.year * 10000 + lead.month * 100 + lead.day, 20240527);
  EXPECT_EQ(lead.dayOfWeek, 0);
  EXPECT_EQ(lead.weekNumber, 22);
  EXPECT_EQ(logic.Builder().FirstDayCell().day, 1);
  EXPECT_EQ(logic.Builder().LastDayCell().month * 100 + logic.Builder().LastDayCell().day, 630);
}

TEST(CalendarLogicBuild, BreakDayThatIsTodayAndColumnWeekdays) {
  TodayGuard today(2024, 4, 13);  // a Saturday
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.dispMonth = 3, .startDay = 0, .showBreakColumns = false});
  logic.Config().SetBreakDayOfWeek(3, true);  // Wednesday too
  logic.Builder()._BuildCalendar(2024, 4, 13);
  ASSERT_EQ(logic.GetContentColumns(), 4);
  const int expectedWeekdays[] = {1, 2, 4, 5};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(logic.GetCalendarWeekByColumns(c), expectedWeekdays[c]);
  EXPECT_EQ(logic.GetCalendarWeekByColumns(4), -1);
  EXPECT_TRUE(logic.IsTodayInBoard());  // Saturday is hidden, yet on the page
  logic.Config().SetShowBreakDayOfWeek(true);
  logic.Builder()._BuildCalendar(2024, 4, 13);
  EXPECT_EQ(RowText(logic, 1), "4/7# 4/8 4/9 4/10# 4/11 4/12 4/13*#");
}

TEST(CalendarLogicBuild, StartWeekNumberCarriesIntoNextYear) {
  TodayGuard today(2025, 10, 1);
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.dispMonth = 3, .startWeek = 36, .rule = 2});
  logic.Builder()._BuildCalendar(2026, 1, 10);
  // 29-31 Dec 2025 (week 53) show 18; 1-4 Jan 2026 continue with 1 + 53 - 36 = 18.
  for (int c = 0; c < 7; ++c) EXPECT_EQ(logic.GetContentItem(0, c).weekNumber, 18) << c;
  EXPECT_EQ(logic.GetContentItem(1, 0).weekNumber, 19);
  logic.Builder()._BuildCalendar(2025, 9, 1);
  EXPECT_EQ(logic.GetContentItem(0, 0).day, 1);
  EXPECT_EQ(logic.GetContentItem(0, 0).weekNumber, 1);

  // Only rule 2 continues the count: another rule value numbers weeks from
  // 1 January too, but next year's first weeks show their own numbers.
  logic.Config().SetWeekNumberCalcType(3);
  logic.Builder()._BuildCalendar(2026, 1, 10);
  EXPECT_EQ(logic.GetContentItem(0, 2).weekNumber, 18);  // 31 December 2025, week 53
  EXPECT_EQ(logic.GetContentItem(0, 3).weekNumber, 1);   // 1 January 2026
  EXPECT_EQ(logic.GetContentItem(1, 0).weekNumber, 2);
}

TEST(CalendarLogicBuild, RejectedDatesKeepThePage) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.dispMonth = 3});
  logic.Builder()._BuildCalendar(2024, 4, 10);
  const std::vector<std::string> before = Rows(logic);
  const CCalendarSolarDate rejected[] = {{2100, 1, 1, 0}, {1899, 12, 31, 0}, {2024, 13, 1, 0}, {2024, 0, 1, 0},
                                         {2024, 4, 32, 0}, {2024, 4, -1, 0}};
  for (const CCalendarSolarDate& d : rejected) {
    logic.Builder()._BuildCalendar(d.year, d.month, d.day);
    EXPECT_EQ(Rows(logic), before);
    EXPECT_EQ(logic.GetContentDate().month, 4);
  }
  // Options still apply to the kept rows: hiding break columns redoes the lists.
  logic.Config().SetShowBreakDayOfWeek(false);
  logic.Builder()._BuildCalendar(2100, 1, 1);
  EXPECT_EQ(logic.GetContentColumns(), 5);
}

TEST(CalendarLogicBuild, NoPageWithoutColumnsOrWithUnknownMode) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.showBreakColumns = false});
  for (int weekday = 0; weekday < 7; ++weekday) logic.Config().SetBreakDayOfWeek(weekday, true);
  logic.Builder()._BuildCalendar(2024, 4, 10);
  EXPECT_EQ(logic.GetContentColumns(), 0);
  EXPECT_EQ(logic.GetContentRows(), 0);
  EXPECT_EQ(logic.GetWeekNumberCount(), 0);

  CCalendarLogic unknown;
  Configure(unknown, {.dispMonth = 4});
  unknown.Builder()._BuildCalendar(2024, 4, 10);
  EXPECT_EQ(unknown.GetContentRows(), 0);
  EXPECT_EQ(unknown.GetWeekNumberCount(), 0);
  EXPECT_EQ(unknown.GetContentColumns(), 7);
}

// A direction set by floating paging must not empty a fixing page, and a stale
// direction must not cut the first week off an entire page.
TEST(CalendarLogicBuild, DirectionNeverEmptiesOrCutsMonthLayouts) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  for (const int mode : {2, 3}) {
    for (const bool interval : {true, false}) {
      CCalendarLogic plain;
      Configure(plain, {.dispMonth = mode, .showInterval = interval});
      plain.Builder()._BuildCalendar(2024, 6, 10);
      const std::vector<std::string> expected = Rows(plain);
      ASSERT_FALSE(expected.empty());
      for (const int direction : {kDirectionEndsAtDate, kDirectionStartsAtDate}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " direction " + std::to_string(direction) + " interval " +
                     std::to_string(interval));
        CCalendarLogic logic;
        Configure(logic, {.dispMonth = mode, .showInterval = interval, .direction = direction});
        logic.Builder()._BuildCalendar(2024, 6, 10);
        EXPECT_EQ(Rows(logic), expected);
        EXPECT_EQ(LabelText(logic), LabelText(plain));
      }
    }
  }
}

// Options arrive from stored settings and cloud sync: no value may hang, crash or
// exhaust memory, and the stored value stays as set.
TEST(CalendarLogicBuild, HostileOptionsAreClampedForTheBuildOnly) {
  constexpr int kMax = std::numeric_limits<int32_t>::max();
  constexpr int kMin = std::numeric_limits<int32_t>::min();
  struct Hostile {
    const char* name;
    int maxRows, passedWeeks, startWeek, startDay;
  };
  const Hostile kCases[] = {
      {"huge rows", kMax, 1, 1, 1},          {"negative rows", kMin, 1, 1, 1},
      {"huge passed weeks", 5, kMax, 1, 1},  {"negative passed weeks", 5, kMin, 1, 1},
      {"huge start week", 5, 1, kMax, 1},    {"negative start week", 5, 1, kMin, 1},
      {"start day far out", 5, 1, 1, kMin},  {"everything huge", kMax, kMax, kMax, kMax},
  };
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  for (const Hostile& c : kCases) {
    for (const int mode : {1, 2, 3}) {
      for (const int direction : {kDirectionNone, kDirectionEndsAtDate, kDirectionStartsAtDate}) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode) + " dir " + std::to_string(direction));
        CCalendarLogic logic;
        Configure(logic, {.dispMonth = mode, .maxRows = c.maxRows, .passedWeeks = c.passedWeeks,
                          .startDay = c.startDay, .startWeek = c.startWeek, .direction = direction});
        const std::string key = logic.Config().GetConfigKey();
        logic.Builder()._BuildCalendar(2024, 4, 10);
        EXPECT_LE(logic.GetContentRows(), CCalendarLogicBuild::kMaxRows);
        EXPECT_LE(logic.Builder().Rows().size(), static_cast<size_t>(CCalendarLogicBuild::kMaxRows));
        EXPECT_EQ(logic.Config().GetMaxRows(), c.maxRows);
        EXPECT_EQ(logic.Config().GetPassedWeeks(), c.passedWeeks);
        EXPECT_EQ(logic.Config().GetConfigKey(), key);
        for (int i = 0; i < logic.GetWeekNumberCount(); ++i) EXPECT_GE(logic.GetWeekNumberItem(i).rowSpan, 1);
      }
    }
  }
}

TEST(CalendarLogicBuild, NegativeStartWeekLeavesDaysWithoutWeekUnnumbered) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  CCalendarLogic logic;
  Configure(logic, {.dispMonth = 3, .startWeek = -5});
  logic.Builder()._BuildCalendar(2024, 4, 10);
  EXPECT_EQ(logic.GetContentItem(0, 0).weekNumber, 14 + 1 + 5);
  EXPECT_EQ(logic.GetContentItem(4, 2).weekNumber, -1);  // the May marker
  EXPECT_EQ(logic.GetContentItem(4, 6).weekNumber, -1);
}

TEST(CalendarLogicBuild, DaysOfMonth) {
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(2024, 2), 29);
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(1900, 2), 28);
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(2000, 2), 29);
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(2023, 4), 30);
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(2100, 1), -1);
  EXPECT_EQ(CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(2024, 13), -1);
}

TEST(CalendarLogicBuild, HideBreakDayIsKeyedButNeverShapesAPage) {
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  for (const int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    CCalendarLogic logic;
    Configure(logic, {.dispMonth = mode});
    logic.Builder()._BuildCalendar(2024, 6, 10);
    const std::vector<std::string> rows = Rows(logic);
    const std::string labels = LabelText(logic);
    logic.Config().SetHideBreakDay(true);
    logic.Builder()._BuildCalendar(2024, 6, 10);
    EXPECT_EQ(Rows(logic), rows);
    EXPECT_EQ(LabelText(logic), labels);
  }
}
