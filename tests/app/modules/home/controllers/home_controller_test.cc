/*
 * Checks how the home controller reacts to page changes, jumps to today and view-mode writes.
 * Tests either call it directly or move the fake pager through the grid controller, whose reports
 * come back as onPageChanged calls. Results are read from the page offset, the pager's log and a
 * counter of main-window rebuilds.
 */
#include "modules/home/controllers/home_controller.h"

#include <gtest/gtest.h>

#include "home_test_fixture.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "support/main_loop.h"

namespace moravin::test {
namespace {

using namespace std::chrono;

class RecordingList final : public CalendarListController::View {
 public:
  std::vector<std::string> calls;
  // Offsets are cut to whole numbers, so 120.0 is logged as 120 and expected strings need no
  // decimals.
  void jumpToOffset(double offset) override { calls.push_back("jump " + std::to_string(int(offset))); }
  void animateToOffset(double offset, unsigned ms) override {
    calls.push_back("animate " + std::to_string(int(offset)) + " in " + std::to_string(ms));
  }
  [[nodiscard]] bool showsDate(const std::string&) const override { return true; }
};

TEST_F(HomeControllerTest, PageChangesTouchingTodayRebuildTheMainWindow) {
  auto& home = makeHome();
  makeGrid();
  struct Step {
    int from;
    int to;
    bool rebuild;
  };
  // Offset 0 is today's page: 0 to 1 leaves it and 3 to 0 reaches it, so both rebuild, while 1 to
  // 2 and -1 to -2 stay clear of it.
  for (const Step& s : {Step{0, 1, true}, Step{3, 0, true}, Step{1, 2, false}, Step{-1, -2, false}}) {
    SCOPED_TRACE(std::to_string(s.from) + " -> " + std::to_string(s.to));
    home.pageOffset = s.from;
    // Zeroed after the offset is written, so the count covers just the onPageChanged call.
    mainRebuilds_ = 0;
    home.onPageChanged(s.to);
    EXPECT_EQ(home.pageOffset(), s.to);
    EXPECT_EQ(mainRebuilds_, s.rebuild ? 1 : 0);
  }
}

TEST_F(HomeControllerTest, ASwallowedChangeOnlyRearmsTheReport) {
  auto& home = makeHome();
  auto& grid = makeGrid();
  // With the flag down, the change to 5 is dropped and the flag goes back up, ready for the next
  // change.
  grid.reportPageChange = false;
  home.onPageChanged(5);
  EXPECT_EQ(home.pageOffset(), 0);
  EXPECT_TRUE(grid.reportPageChange);
  EXPECT_EQ(mainRebuilds_, 0);
}

TEST_F(HomeControllerTest, TodayButtonShowsInTheListAndOffTodaysGridPage) {
  auto& home = makeHome();
  struct Case {
    bool grid;
    int offset;
    bool shown;
  };
  for (const Case& c : {Case{true, 0, false}, Case{true, 1, true}, Case{true, -7, true}, Case{false, 0, true},
                        Case{false, 3, true}}) {
    home.isGrid = c.grid;
    home.pageOffset = c.offset;
    EXPECT_EQ(home.showTodayButton(), c.shown) << c.grid << " " << c.offset;
  }
}

TEST_F(HomeControllerTest, Jump2PageInTheGridMovesOnlyOffTodaysPage) {
  auto& home = makeHome();
  auto& grid = makeGrid();
  home.jump2Page(localAt(2024, 3, 20, 15));
  EXPECT_TRUE(pager_.log.empty());
  grid.jump2PageByOffset(2);
  // Moving two pages on was logged too; clearing leaves just the way back to compare.
  pager_.log.clear();
  home.jump2Page(localAt(2024, 3, 20, 15));
  // Page 1490 is offset 0. The return jumps to its neighbour 1491 first, so the animation covers a
  // single page.
  EXPECT_EQ(pager_.log, (std::vector<std::string>{"jump 1491", "animate 1490 in 300"}));
  EXPECT_EQ(home.pageOffset(), 0);
}

TEST_F(HomeControllerTest, Jump2PageInTheListScrollsToTodayAndKeepsTheOffset) {
  CalendarConfigService::to().viewMode(EViewMode::list);
  auto& home = makeHome();
  makeGrid();
  home.pageOffset = 4;
  RecordingList view;
  auto& list = Registry::instance().put(std::make_unique<CalendarListController>());
  list.setView(&view);
  // The scroll target comes from here, not from the date passed below: 2031 still gives 120.
  list.todayOffset = 120;
  home.jump2Page(localAt(2031, 1, 1));
  EXPECT_EQ(view.calls, std::vector<std::string>{"animate 120 in 300"});
  EXPECT_EQ(home.pageOffset(), 4);
  EXPECT_TRUE(pager_.log.empty());
}

TEST_F(HomeControllerTest, ViewModeWritesMoveTheTwoPagePagerAtOnce) {
  auto& home = makeHome();
  ASSERT_TRUE(home.isGrid());
  ASSERT_EQ(home.pagerPage(), HomeController::kGridPage);
  std::vector<int> moves;
  home.signalPagerPage().connect([&moves](int page) { moves.push_back(page); });
  home.switchViewMode();
  EXPECT_FALSE(home.isGrid());
  EXPECT_EQ(home.pagerPage(), HomeController::kListPage);
  // A write from elsewhere (the settings page) moves it back the same way.
  CalendarConfigService::to().viewMode(EViewMode::grid);
  EXPECT_TRUE(home.isGrid());
  EXPECT_EQ(moves, (std::vector<int>{HomeController::kListPage, HomeController::kGridPage}));
  // One rebuild for each of the two mode changes.
  EXPECT_EQ(mainRebuilds_, 2);
}

TEST_F(HomeControllerTest, SubAccountListIsRequestedWhenTheServiceHasNone) {
  int requests = 0;
  // Must be set before makeHome, because the request has already been made when that returns.
  HomeController::hooks().requestSubAccountList = [&requests] { ++requests; };
  auto& home = makeHome();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(home.homeSubAccount);
}

}  // namespace
}  // namespace moravin::test
