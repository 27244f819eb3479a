/*
 * Checks how the calendar grid turns dates and offsets into pages, which moves it makes to reach
 * them, and how a settings change brings it back to today. The home controller holds the page
 * offset counted from today's page, while the fixture's pager_ keeps the absolute page and a log
 * of the moves. After a move, the page minus initialPage() therefore has to equal the home offset.
 * Both controllers are found through the Registry, so a test that makes new ones in a loop removes
 * the old ones at the end of each turn.
 */
#include "modules/home/controllers/calendar_grid_controller.h"

#include <gtest/gtest.h>

#include "home_test_fixture.h"
#include "support/main_loop.h"

namespace moravin::test {
namespace {

using namespace std::chrono;
using Log = std::vector<std::string>;

using CalendarGridControllerTest = HomeControllerTest;

// Today is 2024-03-20; in whole-month display its page is (2024 - 1900) x 12 + 2 = 1490.
TEST_F(CalendarGridControllerTest, JumpsToTheNearNeighbourThenSlidesOnePage) {
  struct Case {
    const char* name;
    year_month_day date;
    // Expected pager calls in order. June 2024 is page 124 x 12 + 5 = 1493, three past today's
    // 1490, so the grid jumps to 1492 and animates only the last step.
    Log moves;
    int offset;
  };
  const Case cases[] = {
      {"three ahead: an unreported jump to two ahead, then a slide", 2024y / June / 5d,
       {"jump 1492", "animate 1493 in 300"}, 3},
      {"the next page: the slide alone", 2024y / April / 30d, {"animate 1491 in 300"}, 1},
      {"three back", 2023y / December / 1d, {"jump 1488", "animate 1487 in 300"}, -3},
      {"today's page: nothing moves", 2024y / March / 1d, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& home = makeHome();
    auto& grid = makeGrid();
    ASSERT_EQ(grid.initialPage(), 1490);
    // Starts empty, so the check also fails if the callback never runs; it has to run even when no
    // move is needed.
    std::optional<int> done;
    grid.jump2Page(c.date, 0, [&done](int offset) { done = offset; });
    EXPECT_EQ(pager_.log, c.moves);
    EXPECT_EQ(done, c.offset);
    EXPECT_EQ(home.pageOffset(), c.offset);
    // Reporting has to be on again after the unreported jump, or later page turns would go
    // unnoticed.
    EXPECT_TRUE(grid.reportPageChange);
    Registry::instance().remove<CalendarGridController>();
    Registry::instance().remove<HomeController>();
    pager_.log.clear();
  }
}

TEST_F(CalendarGridControllerTest, PageCountAndTodaysPageFollowTheOptions) {
  struct Case {
    const char* name;
    CalendarGridController::Options options;
    int pages;
  };
  const Case cases[] = {
      {"whole months: January 1900 to November 2100", {EDispMonth::entire, 5, ECalendarWeek::monday}, 2411},
      {"five weeks from Monday", {EDispMonth::floating, 5, ECalendarWeek::monday}, 2097},
      {"fixing: whole months whatever the rows", {EDispMonth::fixing, 1, ECalendarWeek::sunday}, 2411},
      {"one week from Sunday", {EDispMonth::floating, 1, ECalendarWeek::sunday}, 10487},
      {"eight weeks from Wednesday", {EDispMonth::floating, 8, ECalendarWeek::wednesday}, 1311},
      {"rows below one count as one", {EDispMonth::floating, 0, ECalendarWeek::monday}, 10487},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& grid = makeGrid(c.options);
    EXPECT_EQ(grid.getPageCount(), c.pages);
    EXPECT_EQ(grid.initialPage(), grid.pageOf(2024y / March / 20d));
    // A move far past either border stops at the first or last page: with 2411 pages, at 0 or
    // 2410.
    grid.jump2PageByOffset(-100000);
    EXPECT_EQ(pager_.page, 0);
    grid.jump2PageByOffset(100000);
    EXPECT_EQ(pager_.page, c.pages - 1);
    Registry::instance().remove<CalendarGridController>();
  }
}

// Week display counts pages from 1900 but lays them out from today's page, so the counted
// page of a date near a border can lie beside the page showing it: the move ends on the
// page that shows it.
TEST_F(CalendarGridControllerTest, WeekDisplayLandsOnThePageShowingTheDate) {
  makeHome();
  int shownOffset = 0;  // the offset whose page (by the fake layout) shows the date
  auto& grid = makeGrid({EDispMonth::floating, 5, ECalendarWeek::monday}, [&shownOffset](int offset, auto) {
    // The sign tells where the date lies from the asked page: 1 on a later page, -1 on an earlier
    // one, 0 on this one.
    return std::optional<int>(offset < shownOffset ? 1 : offset > shownOffset ? -1 : 0);
  });
  const year_month_day date = 2024y / May / 6d;
  const int counted = grid.pageOf(date) - grid.initialPage();
  // The same grid serves all three turns, so the second and third start from the offset the one
  // before ended on, not from today.
  for (int lag : {0, 1, -1}) {
    SCOPED_TRACE(lag);
    shownOffset = counted + lag;
    std::optional<int> done;
    grid.jump2Page(date, HomeController::to().pageOffset(), [&done](int offset) { done = offset; });
    EXPECT_EQ(done, shownOffset);
    EXPECT_EQ(HomeController::to().pageOffset(), shownOffset);
    EXPECT_EQ(pager_.page - grid.initialPage(), shownOffset);
  }
}

TEST_F(CalendarGridControllerTest, SettingsChangeReturnsTheGridToTodaysPage) {
  auto& home = makeHome();
  auto& grid = makeGrid();
  grid.jump2PageByOffset(4);
  ASSERT_EQ(home.pageOffset(), 4);
  // Set before the settings write, because that write notifies the grid and the new page count is
  // checked right after it.
  options_ = {EDispMonth::floating, 3, ECalendarWeek::sunday};
  int rebuilds = 0;
  grid.signalUpdate().connect([&rebuilds] { ++rebuilds; });
  CalendarConfigService::to().maxRow(3);  // a settings write notifies the grid
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(grid.getPageCount(), 3495);
  ASSERT_TRUE(pumpUntil([&] { return home.pageOffset() == 0; }));
  EXPECT_EQ(pager_.page, grid.initialPage());

  // In list mode the offset is left as it was.
  grid.jump2PageByOffset(2);
  CalendarConfigService::to().viewMode(EViewMode::list);
  // Runs what the write may have queued, so that an unwanted return to offset 0 would show before
  // the check.
  pumpPending();
  EXPECT_EQ(home.pageOffset(), 2);
}

}  // namespace
}  // namespace moravin::test
