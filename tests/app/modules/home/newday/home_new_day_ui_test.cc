// The home tab follows a new local day while the window keeps the focus: the day clock,
// the calendar services, the engine (linked in, so its "today" can be moved) and the
// record clock all read one fixed clock, which the test moves and the day clock is told
// to look at. Rows: midnight mid-month, at a month end and a year end, a jump across
// midnight (a suspend), and a zone change west (the date goes back) and east.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "components/picker/zq_date_picker.h"
#include "engine/calendar_platform_api.h"
#include "framework/registry.h"
#include "main/shell_style.h"
#include "modules/home/controllers/calendar_grid_controller.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/home/pages/home_page.h"
#include "modules/home/views/calendar_grid_page.h"
#include "modules/home/views/calendar_list_page.h"
#include "modules/home/views/zidevivira/zi_devivira_cell.h"
#include "modules/home/views/zidevivira/zi_devivira_grid.h"
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/model/e_cell_type.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/record_clock.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/build_dirs.h"
#include "support/find_named.h"
#include "support/linked_engine.h"
#include "support/local_account.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "support/window_test.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/day_clock.h"

namespace moravin {
namespace {

using namespace std::chrono;

// The one wall clock of the test; the engine's hook is a plain function pointer.
FixedClock g_wall{DateTime()};
std::time_t engineNow() { return static_cast<std::time_t>(g_wall.now().millisecondsSinceEpoch() / 1000); }

struct Wall {
  int y, m, d, h = 0, mi = 0, s = 0;
  [[nodiscard]] DateTime at() const { return DateTime::local(y, m, d, h, mi, s); }
};

struct Move {
  const char* name;
  const char* zone;     // the zone the program starts in
  Wall before;          // there
  const char* newZone;  // the zone after the move, or none
  Wall after;           // in the zone after the move
  std::chrono::seconds monotonic;  // how far the monotonic clock moved meanwhile
  year_month_day oldDay;
  year_month_day newDay;
};

const Move kMoves[] = {
    {"midnight mid-month", "Asia/Shanghai", {2026, 3, 10, 23, 59, 30}, nullptr, {2026, 3, 11, 0, 0, 30}, seconds{60},
     2026y / March / 10d, 2026y / March / 11d},
    {"midnight at a month end", "Asia/Shanghai", {2026, 4, 30, 23, 59, 30}, nullptr, {2026, 5, 1, 0, 0, 30},
     seconds{60}, 2026y / April / 30d, 2026y / May / 1d},
    {"midnight at a year end", "Asia/Shanghai", {2026, 12, 31, 23, 59, 30}, nullptr, {2027, 1, 1, 0, 0, 30},
     seconds{60}, 2026y / December / 31d, 2027y / January / 1d},
    {"midnight in a +5:45 zone", "Asia/Kathmandu", {2026, 1, 31, 23, 59, 30}, nullptr, {2026, 2, 1, 0, 0, 30},
     seconds{60}, 2026y / January / 31d, 2026y / February / 1d},
    // Suspended at 23:50, woken at 07:30: the monotonic clock stood still.
    {"a jump across midnight", "Asia/Shanghai", {2026, 3, 10, 23, 50}, nullptr, {2026, 3, 11, 7, 30}, seconds{0},
     2026y / March / 10d, 2026y / March / 11d},
    // 08:00 on 1 March in Shanghai is 16:00 on 28 February in Los Angeles.
    {"a zone change west", "Asia/Shanghai", {2026, 3, 1, 8}, "America/Los_Angeles", {2026, 2, 28, 16, 0, 30},
     seconds{30}, 2026y / March / 1d, 2026y / February / 28d},
    {"a zone change east", "America/Los_Angeles", {2026, 2, 28, 17}, "Asia/Shanghai", {2026, 3, 1, 9, 0, 30},
     seconds{30}, 2026y / February / 28d, 2026y / March / 1d},
};

// gtest names a failing row by this instead of its bytes.
void PrintTo(const Move& move, std::ostream* out) { *out << move.name; }

class HomeNewDay : public test::WindowTest, public ::testing::WithParamInterface<Move> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    const Move& move = GetParam();
    if (const char* zone = std::getenv("TZ")) startZone_ = zone;
    setenv("TZ", move.zone, 1);
    tzset();
    g_wall.set(move.before.at());
    testing::internal::CaptureStdout();  // the engine prints every page it builds
    CalendarPlatformApi::SetNowSource(&engineNow);
    RecordClock::setNow([] { return UtcDateTime{microseconds{g_wall.now().microsecondsSinceEpoch()}}; });
    Orlenta::shared().setSymbols(std::make_unique<test::LinkedEngine>());

    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);
    Registry& r = Registry::instance();
    // Before the calendar service, which follows its new days from its start.
    day_ = &r.put(std::make_unique<DayClock>(g_wall, [this] { return monotonic_; }), true);
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    items_ = &r.put<CalendarDataService>(std::make_unique<CalendarDataService>(
                                             *HiveDb::itemTable(), account_, StoredCalendarDataContext::shared(), g_wall),
                                         true);
    events_ = &r.put<CalendarEventService>(
        std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account_, StoredCalendarDataContext::shared(),
                                               g_wall),
        true);
    CalendarService::UserData userData;
    userData.init = [this] {
      items_->initCalendarDataService();
      events_->initCalendarEventService();
    };
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, [](std::string_view, std::string_view) { return 0; },
                                          Orlenta::shared(), userData, g_wall),
        true);
    ASSERT_TRUE(calendar_->initCalendarService(&error)) << error;
    HomeController::hooks().rebuildMain = [] {};
    HomeController::hooks().requestSubAccountList = [] {};
    openWindow(1280, 800);
    window_.get_style_context()->add_class("moravin");
  }

  void TearDown() override {
    if (!display_) return;
    const std::string pages = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(pages.c_str(), stderr);
    delete page_;
    page_ = nullptr;
    WindowTest::TearDown();
    Registry& r = Registry::instance();
    r.remove<CalendarListController>(true);
    r.remove<CalendarGridController>(true);
    r.remove<HomeController>(true);
    r.remove<CalendarService>(true);
    r.remove<CalendarEventService>(true);
    r.remove<CalendarDataService>(true);
    r.remove<CalendarConfigService>(true);
    r.remove<DayClock>(true);
    HomeController::hooks() = {};
    HiveDb::close();
    SharedPref::resetForTest();
    Orlenta::shared().setSymbols(nullptr);
    RecordClock::setNow(nullptr);
    CalendarPlatformApi::SetNowSource(nullptr);
    if (startZone_) {
      setenv("TZ", startZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  HomePage& show(EViewMode mode) {
    config_->viewMode(mode);
    page_ = Gtk::make_managed<HomePage>();
    overlay_.add(*page_);
    window_.show_all();
    EXPECT_TRUE(test::pumpUntil([&] {
      if (mode == EViewMode::list) return page_->listPage().shownState() == "list";
      const ZIDeviviraPage* shown = page_->gridPage().shownPage();
      return shown != nullptr && shown->grid() && shown->grid()->rows() > 0;
    }));
    test::pumpPending();
    return *page_;
  }

  // The clocks move as the row says, and the day clock looks (as its own timer would).
  void moveClock() {
    const Move& move = GetParam();
    if (move.newZone) {
      setenv("TZ", move.newZone, 1);
      tzset();  // for the wall time below; the day clock re-reads the zone itself
    }
    g_wall.set(move.after.at());
    monotonic_ += duration_cast<microseconds>(move.monotonic).count();
    day_->check();
  }

  // The dates the shown page marks as today.
  std::vector<std::string> markedToday() {
    std::vector<std::string> marked;
    const ZIDeviviraPage* shown = page_->gridPage().shownPage();
    if (shown == nullptr || !shown->grid()) return marked;
    const ZIDeviviraGrid& grid = *shown->grid();
    for (int row = 0; row < grid.rows(); ++row) {
      for (int column = 0; column < grid.columns(); ++column) {
        const ZIDeviviraCell* cell = grid.cell(row, column);
        if (cell == nullptr || cell->blank()) continue;
        const auto type = static_cast<ECellType>(cell->cellType());
        if (type == ECellType::normalToday || type == ECellType::breakDayToday) marked.push_back(cell->dateKey());
      }
    }
    return marked;
  }

  std::string gridTitle() {
    auto* title = dynamic_cast<ZQDatePicker*>(test::findNamed(page_->titleRow(), "home-title"));
    return title ? title->buttonText() : "";
  }

  std::string listTitle() {
    auto* title = dynamic_cast<Gtk::Label*>(test::findNamed(page_->titleRow(), "home-title"));
    return title ? title->get_text() : "";
  }

  // The dates of the built list cards that show the word for today.
  std::vector<std::string> cardsMarkedToday() {
    std::vector<std::string> marked;
    const CalendarListController& list = CalendarListController::to();
    for (int index : page_->listPage().builtCards()) {
      const auto* card = dynamic_cast<const ZIDeviviraListItem*>(page_->listPage().cardAt(index));
      if (card != nullptr && card->title().today) marked.push_back(list.shownItems.at(index)->date);
    }
    return marked;
  }

  static std::string month(year_month_day day) {
    return DateFormatter::formatSkeleton("yMMM", LanguageService::getInstance().getLocale(), day);
  }
  static std::string key(year_month_day day) { return RecordStamp::dayText(day); }

  test::TempHome home_;
  test::LocalAccount account_;
  std::optional<std::string> startZone_;
  std::int64_t monotonic_ = 1'000'000;
  DayClock* day_ = nullptr;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  CalendarService* calendar_ = nullptr;
  std::unique_ptr<ThemeCssBridge> css_;
  HomePage* page_ = nullptr;
};

TEST_P(HomeNewDay, TheGridMarksTheNewDayUnderItsMonth) {
  const Move& move = GetParam();
  show(EViewMode::grid);
  ASSERT_EQ(markedToday(), std::vector<std::string>{key(move.oldDay)});
  ASSERT_EQ(gridTitle(), month(move.oldDay));

  moveClock();
  const bool followed = test::pumpUntil([&] {
    return markedToday() == std::vector<std::string>{key(move.newDay)} && gridTitle() == month(move.newDay) &&
           HomeController::to().pageOffset() == 0;
  });
  EXPECT_TRUE(followed) << "marked " << (markedToday().empty() ? "nothing" : markedToday().front()) << " under \""
                        << gridTitle() << "\"";
  EXPECT_EQ(markedToday(), std::vector<std::string>{key(move.newDay)});
  EXPECT_EQ(gridTitle(), month(move.newDay));
}

// Reading the next month when the day changes: that month stays shown, and when the new
// day lies in it, its page is today's page and marks it.
TEST_P(HomeNewDay, TheGridKeepsTheMonthBeingRead) {
  const Move& move = GetParam();
  show(EViewMode::grid);
  const year_month read = year_month{move.oldDay.year(), move.oldDay.month()} + months{1};
  const year_month_day readDay = read / 1d;
  CalendarGridController::to().jump2PageByOffset(1);
  ASSERT_TRUE(test::pumpUntil([&] { return HomeController::to().pageOffset() == 1 && gridTitle() == month(readDay); }));

  moveClock();
  const year_month newMonth{move.newDay.year(), move.newDay.month()};
  const int offset = (read - newMonth).count();
  const std::vector<std::string> marks =
      newMonth == read ? std::vector<std::string>{key(move.newDay)} : std::vector<std::string>{};
  const auto settled = [&] {
    return year_month_day{floor<days>(CalendarGridController::to().today())} == move.newDay &&
           HomeController::to().pageOffset() == offset && gridTitle() == month(readDay) && markedToday() == marks;
  };
  EXPECT_TRUE(test::pumpUntil(settled));
  test::pumpPending();  // whatever the new day left for later turns
  EXPECT_EQ(gridTitle(), month(readDay));
  EXPECT_EQ(HomeController::to().pageOffset(), offset);
  EXPECT_EQ(markedToday(), marks);
}

TEST_P(HomeNewDay, TheListNamesAndMarksTheNewDay) {
  const Move& move = GetParam();
  const AppLocale locale = LanguageService::getInstance().getLocale();
  show(EViewMode::list);
  ASSERT_TRUE(test::pumpUntil([&] { return !cardsMarkedToday().empty(); }));
  ASSERT_EQ(cardsMarkedToday(), std::vector<std::string>{key(move.oldDay)});
  ASSERT_EQ(listTitle(), DateFormatter::formatSkeleton("yMMMd", locale, move.oldDay));
  // In view, so the new day moves the list to the new today.
  EXPECT_TRUE(page_->listPage().showsDate(key(move.oldDay)));
  EXPECT_FALSE(page_->listPage().showsDate("1999-01-01"));

  moveClock();
  const bool followed = test::pumpUntil([&] {
    return cardsMarkedToday() == std::vector<std::string>{key(move.newDay)} &&
           listTitle() == DateFormatter::formatSkeleton("yMMMd", locale, move.newDay);
  });
  EXPECT_TRUE(followed);
  EXPECT_EQ(cardsMarkedToday(), std::vector<std::string>{key(move.newDay)});
  EXPECT_EQ(listTitle(), DateFormatter::formatSkeleton("yMMMd", locale, move.newDay));
}

INSTANTIATE_TEST_SUITE_P(Moves, HomeNewDay, ::testing::ValuesIn(kMoves), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace moravin
