// Shared set-up of the home tab's controller tests: a temporary store, the calendar
// settings over a fake engine, a fixed "now", and a fake month pager that reports its
// page changes to the home tab the way the real pager does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "modules/home/controllers/calendar_grid_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/usermodel/record_clock.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/temp_home.h"
#include "utils/date_util/date_time.h"

namespace moravin::test {

// Local midnight of the date plus the hour, with no time zone involved: (2024, 3, 20, 15) is 15:00
// that day.
inline LocalDateTime localAt(int y, unsigned m, unsigned d, int hour = 10) {
  using namespace std::chrono;
  return LocalDateTime{local_days{year{y} / month{m} / day{d}}} + hours{hour};
}

class FakePager final : public CalendarGridController::Pager {
 public:
  int page = 0;
  std::vector<std::string> log;
  std::function<void(int page)> report;

  [[nodiscard]] int currentPage() const override { return page; }
  void jumpToPage(int p) override {
    log.push_back("jump " + std::to_string(p));
    move(p);
  }
  // Finishes within the call: the page moves and is reported before done runs, and the duration is
  // merely logged.
  void animateToPage(int p, unsigned ms, std::function<void()> done) override {
    log.push_back("animate " + std::to_string(p) + " in " + std::to_string(ms));
    move(p);
    if (done) done();
  }

 private:
  // Staying on the same page reports nothing, though the request is still logged. The page is
  // stored before the report, so a callback that asks for currentPage gets the new one.
  void move(int p) {
    if (p == page) return;
    page = p;
    if (report) report(p);
  }
};

class HomeControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    // The same moment as the grid's own now in makeGrid, 10:00 local on 20 March 2024, so both
    // agree on today.
    RecordClock::setNow(
        [] { return UtcDateTime{std::chrono::microseconds{DateTime::local(2024, 3, 20, 10).microsecondsSinceEpoch()}}; });
    HomeController::hooks() = {};
    HomeController::hooks().rebuildMain = [this] { ++mainRebuilds_; };
    Registry::instance().put(std::make_unique<CalendarConfigService>());
  }

  void TearDown() override {
    // Goes first, so the controllers are destroyed while the hooks, clock and store they may use
    // are still in place.
    Registry::instance().clear();
    HomeController::hooks() = {};
    RecordClock::setNow(nullptr);
    SharedPref::resetForTest();
  }

  // The grid controller with fixed options and "now"; `placement` answers for week display.
  CalendarGridController& makeGrid(CalendarGridController::Options options = {},
                                   CalendarGridController::Placement placement = nullptr) {
    CalendarGridController::Sources sources;
    // Reads the member at call time, so a test can change options_ after the grid is made.
    sources.options = [this] { return options_; };
    sources.now = [] { return localAt(2024, 3, 20); };
    sources.placement = placement ? std::move(placement) : [](int, std::chrono::year_month_day) {
      return std::optional<int>(0);
    };
    options_ = options;
    auto& grid = Registry::instance().put(std::make_unique<CalendarGridController>(std::move(sources)));
    // Written straight to the field rather than through move, so taking the starting position is
    // not reported as a page change.
    pager_.page = grid.initialPage();
    // Turns an absolute page into an offset from today's page: with 1490 as the initial page, 1491
    // reports 1. Without a registered home controller the report is dropped, so a grid can be
    // tested alone.
    pager_.report = [&grid](int page) {
      if (auto* home = HomeController::maybe()) home->onPageChanged(page - grid.initialPage());
    };
    grid.setPager(&pager_);
    return grid;
  }

  // The registry owns the controller; the reference is good until TearDown clears it.
  HomeController& makeHome() { return Registry::instance().put(std::make_unique<HomeController>()); }

  TempHome home_;
  ScopedFakeOrlenta engine_;
  FakePager pager_;
  CalendarGridController::Options options_;
  int mainRebuilds_ = 0;
};

}  // namespace moravin::test
