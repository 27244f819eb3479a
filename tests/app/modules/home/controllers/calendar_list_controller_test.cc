/*
 * Checks how the calendar list builds its entries in the background, shows them page by page and
 * finds today among them. Each test hands the controller a Sources set: input describes a request,
 * build makes the entries from it, and today and sortDown steer the result. A build runs off the
 * test's thread and its result is taken over on the main loop, so the tests pump the loop before
 * they look at the list. The page counter names the next page to load, which is why it stands one
 * above the number of full pages shown.
 */
#include "modules/home/controllers/calendar_list_controller.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "home_test_fixture.h"
#include "support/main_loop.h"

namespace moravin::test {
namespace {

using namespace std::chrono;

// `count` entries, newest first, one a day back from 2024-12-31; today is entry `todayAt`.
std::vector<CalendarListItem> entries(int count) {
  std::vector<CalendarListItem> list;
  for (int i = 0; i < count; ++i) {
    CalendarListItem item;
    // The subtraction is done on sys_days so that it crosses month ends correctly: entry 45 is
    // 2024-11-16.
    const year_month_day d{sys_days{2024y / December / 31d} - days{i}};
    item.date = fmt::format("{:04d}-{:02d}-{:02d}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    list.push_back(item);
  }
  return list;
}

class CalendarListControllerTest : public HomeControllerTest {
 protected:
  // A controller whose builder returns `count` entries with today at `todayAt`.
  CalendarListController& makeList(int count, int todayAt, bool sortDown = true) {
    // Made once and copied into both closures, so that the builder and the today source still
    // agree on the dates after this function has returned.
    const auto list = entries(count);
    CalendarListController::Sources sources;
    sources.input = [] { return CalendarListHelper::Input{}; };
    sources.build = [list](CalendarListHelper::Input) { return list; };
    // An index past the end, as with an empty list, gives a date far older than the entries made
    // here, so today is not found.
    sources.today = [list, todayAt] { return todayAt < int(list.size()) ? list[todayAt].date : "1999-01-01"; };
    sources.sortDown = [sortDown] { return sortDown; };
    auto& controller = Registry::instance().put(std::make_unique<CalendarListController>(std::move(sources)));
    // With equal heights the top of entry n lies at n x 100. The scale applies to the margin of 10
    // kept above today, which becomes 15.
    controller.setItemHeight([](const CalendarListItem&) { return 100.0; });
    controller.setScale(1.5);
    return controller;
  }
  static void awaitBuild(CalendarListController& list, int builds = 1) {
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(pumpUntil([&] { return list.buildsTaken() >= builds; }));
  }
};

TEST_F(CalendarListControllerTest, FirstPagingShowsThePagesUpToToday) {
  auto& list = makeList(100, 45);
  list.reloadData();
  awaitBuild(list);
  // A page holds 20 entries. Today at index 45 is on the third, so 60 are shown and the counter
  // names the fourth.
  EXPECT_EQ(list.shownItems.size(), 60u);
  EXPECT_EQ(list.page, 4);
  EXPECT_EQ(list.todayIndex, 45);
  // 4500 for the 45 entries above today, less the margin of 15, gives 4485.
  EXPECT_DOUBLE_EQ(list.todayOffset, 45 * 100.0 - 10 * 1.5);
  EXPECT_EQ(list.loadStatus(), CalendarListController::LoadStatus::success);
  list.loadMore(false);
  EXPECT_EQ(list.shownItems.size(), 80u);
  EXPECT_EQ(list.page, 5);
  // This says that the load has finished, not that the list has ended: 20 entries are still to
  // come.
  EXPECT_EQ(list.footer, CalendarListController::Footer::completed);
}

TEST_F(CalendarListControllerTest, ExactlyFullPagesReportCompletionThenNoMore) {
  auto& list = makeList(40, 25);
  list.reloadData();
  awaitBuild(list);
  EXPECT_EQ(list.page, 3);  // page 2 showed all 40 and counted on
  EXPECT_EQ(list.shownItems.size(), 40u);
  EXPECT_EQ(list.footer, CalendarListController::Footer::idle);
  // Only this further request finds that nothing follows entry 40, so noMoreData appears here and
  // not when the last full page was shown.
  list.loadMore(false);
  EXPECT_EQ(list.shownItems.size(), 40u);
  EXPECT_EQ(list.footer, CalendarListController::Footer::noMoreData);
}

TEST_F(CalendarListControllerTest, TodayFirstScrollsAboveTheTop) {
  auto& list = makeList(5, 0);
  list.reloadData();
  awaitBuild(list);
  // No entry lies above today, so only the margin is left: 0 - 15 = -15, which is not raised to 0.
  EXPECT_DOUBLE_EQ(list.todayOffset, -10 * 1.5);
  EXPECT_EQ(list.page, 1);  // fewer than a page: all shown, the counter stays
  EXPECT_EQ(list.shownItems.size(), 5u);
}

TEST_F(CalendarListControllerTest, ReloadAfterAChangeKeepsTheCounterAndSortFlipsTheOrder) {
  auto& list = makeList(100, 45);
  list.reloadData();
  awaitBuild(list);
  // Without the reset, the counter's 4 becomes the number of pages to show: 4 x 20 = 80 entries,
  // after which it moves on to 5.
  list.reloadData(/*resetPage=*/false);
  awaitBuild(list, 2);
  EXPECT_EQ(list.shownItems.size(), 80u);  // one page more than before
  EXPECT_EQ(list.page, 5);
  list.sortItems(false, /*jump2Top=*/true);
  // Sorting leaves allItems newest first, so its last entry now leads the sorted list. Today moves
  // from index 45 to 99 - 45 = 54, still on the third page, which puts the counter back at 4.
  EXPECT_EQ(list.sortedItems.front()->date, list.allItems.back().date);
  EXPECT_EQ(list.todayIndex, 54);
  EXPECT_EQ(list.page, 4);
}

// A view that shows the old today's entry or not, and records the scrolls asked of it.
class ReadingView final : public CalendarListController::View {
 public:
  // The answer is fixed in advance, whatever date is asked about, so a test can choose its case
  // without laying out rows.
  explicit ReadingView(bool showsToday) : showsToday_(showsToday) {}
  std::vector<std::string> calls;
  void jumpToOffset(double offset) override { calls.push_back("jump " + std::to_string(int(offset))); }
  void animateToOffset(double offset, unsigned) override { calls.push_back("animate " + std::to_string(int(offset))); }
  [[nodiscard]] bool showsDate(const std::string&) const override { return showsToday_; }

 private:
  bool showsToday_;
};

// At a new day the list gets the new today; a list showing the old today goes to the new
// one as at a start, one read elsewhere keeps its pages and is not scrolled.
TEST_F(CalendarListControllerTest, ANewDayMovesOnlyAListShowingToday) {
  const auto list = entries(100);
  for (const bool showing : {true, false}) {
    SCOPED_TRACE(showing ? "showing today" : "read elsewhere");
    // Shared with the today source below, so the test can change the day after the controller has
    // taken its sources.
    auto today = std::make_shared<std::string>(list[45].date);
    CalendarListController::Sources sources;
    sources.input = [] { return CalendarListHelper::Input{}; };
    sources.build = [list](CalendarListHelper::Input) { return list; };
    sources.today = [today] { return *today; };
    sources.sortDown = [] { return true; };
    auto& controller = Registry::instance().put(std::make_unique<CalendarListController>(std::move(sources)));
    controller.setItemHeight([](const CalendarListItem&) { return 100.0; });
    ReadingView view(showing);
    controller.setView(&view);
    controller.reloadData();
    awaitBuild(controller);
    // The build shows 60 entries, and two more pages make it 100. That is more than a start would
    // show, so the two outcomes below can be told apart.
    controller.loadMore(false);
    controller.loadMore(false);
    ASSERT_EQ(controller.shownItems.size(), 100u);

    *today = list[44].date;  // newest first: the next day
    CalendarConfigService::to().update();
    awaitBuild(controller, 2);
    EXPECT_EQ(controller.todayIndex, 44);
    if (showing) {
      // 44 x 100 - 10 = 4390, with no scale set. The exact match also shows that the first build
      // and the paging asked the view for no scroll.
      EXPECT_EQ(view.calls, std::vector<std::string>{"animate 4390"});
      EXPECT_EQ(controller.shownItems.size(), 60u) << "the pages up to today, as at a start";
    } else {
      EXPECT_TRUE(view.calls.empty());
      EXPECT_EQ(controller.shownItems.size(), 100u) << "the pages being read stay loaded";
    }
    // The view is a local of this turn, so the controller has to let go of the pointer before the
    // view is destroyed.
    controller.setView(nullptr);
    Registry::instance().remove<CalendarListController>(/*force=*/true);
  }
}

TEST_F(CalendarListControllerTest, EmptyResultShowsTheEmptyView) {
  auto& list = makeList(0, 0);
  list.initData();
  // Holds however fast the builder is, since its result is taken over only once the loop is
  // pumped.
  EXPECT_EQ(list.loadStatus(), CalendarListController::LoadStatus::loading);
  awaitBuild(list);
  EXPECT_EQ(list.loadStatus(), CalendarListController::LoadStatus::empty);
  EXPECT_TRUE(list.shownItems.empty());
}

TEST_F(CalendarListControllerTest, AnOlderBuildNeverReplacesANewerOne) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls{0};
  CalendarListController::Sources sources;
  sources.input = [&calls] {
    CalendarListHelper::Input input;
    input.subUid = ++calls;  // marks the request
    return input;
  };
  sources.build = [released](CalendarListHelper::Input input) {
    if (input.subUid == 1) released.wait();  // the first build is still running
    // Request 1 yields 10 entries and request 2 yields 20, so the size of the list tells whose
    // result was kept.
    return entries(static_cast<int>(input.subUid) * 10);
  };
  sources.today = [] { return std::string("2024-12-31"); };
  auto& list = Registry::instance().put(std::make_unique<CalendarListController>(std::move(sources)));
  list.reloadData();
  list.reloadData();
  // Released only after the second request, so the first build is already out of date when it
  // finishes. Without the release it would wait forever.
  release.set_value();
  ASSERT_TRUE(pumpUntil([&] { return list.buildsTaken() >= 1; }));
  // Gives a late first result the chance to arrive; the count must still be 1 afterwards.
  pumpPending();
  EXPECT_EQ(list.buildsTaken(), 1);
  EXPECT_EQ(list.allItems.size(), 20u);
}

TEST_F(CalendarListControllerTest, AFailedBuildKeepsTheLastListAndNeverSpinsForever) {
  // Atomic because the builder uses both values on another thread while the test sets or reads
  // them.
  std::atomic<bool> fail{true};
  std::atomic<int> failures{0};
  CalendarListController::Sources sources;
  sources.input = [] { return CalendarListHelper::Input{}; };
  sources.build = [&fail, &failures](CalendarListHelper::Input) -> std::vector<CalendarListItem> {
    if (fail) {
      ++failures;
      throw std::runtime_error("broken");
    }
    return entries(3);
  };
  sources.today = [] { return std::string("2024-12-31"); };
  auto& list = Registry::instance().put(std::make_unique<CalendarListController>(std::move(sources)));
  list.initData();
  // With no earlier list to keep, a failure has to end the loading state as empty.
  ASSERT_TRUE(pumpUntil([&] { return list.loadStatus() == CalendarListController::LoadStatus::empty; }));
  fail = false;
  list.reloadData();
  ASSERT_TRUE(pumpUntil([&] { return list.buildsTaken() == 1; }));
  EXPECT_EQ(list.shownItems.size(), 3u);
  fail = true;
  list.reloadData();
  // The builder raises its own count before it throws, so the controller may not have handled the
  // failure yet; both counts are awaited.
  ASSERT_TRUE(pumpUntil([&] { return failures == 2 && list.buildsFailed() == 2; }));
  EXPECT_EQ(list.shownItems.size(), 3u);
  EXPECT_EQ(list.loadStatus(), CalendarListController::LoadStatus::success);
}

}  // namespace
}  // namespace moravin::test
