// The home tab on real widgets over the real engine and record boxes: the month pager
// moved by buttons, keys, the wheel, drags and interrupted slides keeps pageOffset equal to
// the page on screen; week display lands on the page that shows a date on both sides of
// page borders, in two time zones; the title row, the menu and the agenda list. Screens are
// written as PNGs into MORAVIN_SCREENSHOT_DIR (or <build>/screenshots/home).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/common/ui/focus_ring_probe.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/zq_date_picker.h"
#include "framework/registry.h"
#include "framework/ui/back_key.h"
#include "framework/ui/dialog_host.h"
#include "main/shell_style.h"
#include "modules/home/controllers/calendar_grid_controller.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/home/pages/home_page.h"
#include "modules/home/views/calendar_grid_page.h"
#include "modules/home/views/calendar_list_page.h"
#include "modules/home/views/home_menu.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "modules/mine/pages/setting_page.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/find_named.h"
#include "support/frames.h"
#include "support/keys.h"
#include "support/local_account.h"
#include "support/main_loop.h"
#include "support/scoped_time_zone.h"
#include "support/screenshot_dir.h"
#include "support/temp_home.h"
#include "support/window_test.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/e_calendar_week.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono;
using test::findNamed;
using test::LocalAccount;

std::filesystem::path screenshotDir() { return test::screenshotDir("home"); }

void settle(gint64 us = 150'000) {
  test::pumpFor(std::chrono::milliseconds(us / 1000));
}

// What the X server shows of the window (layers over the page included).
void capture(Gtk::Window& window, const std::string& name) {
  settle(300'000);
  auto gdkWindow = window.get_window();
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
  ASSERT_TRUE(pixbuf);
  pixbuf->save((screenshotDir() / (name + ".png")).string(), "png");
}

// ctest runs the suite on a fixed day (MORAVIN_TEST_FIXED_DAY, the wall clock faked by
// libfaketime), which the engine's pages and the list's today both read.
year_month_day today() { return year_month_day{floor<days>(RecordClock::now())}; }

// The first widget named `name` under `root`.
class HomeScreens : public test::WindowTest {
 protected:
  // The home tab in list view over an agenda of `entries` (newest first), once its list
  // is built and has slid to today.
  HomePage& showAgenda(std::shared_ptr<std::vector<CalendarListItem>> entries) {
    const std::string todayKey = RecordStamp::dayText(today());
    CalendarListController::Sources sources;
    sources.input = [] { return CalendarListHelper::Input{}; };
    sources.build = [entries](CalendarListHelper::Input) { return *entries; };
    sources.sortDown = [] { return true; };
    sources.today = [todayKey] { return todayKey; };
    Registry::instance().put(std::make_unique<CalendarListController>(sources));
    config_->viewMode(EViewMode::list);
    HomePage& page = show();
    EXPECT_TRUE(test::pumpUntil([&] { return page.listPage().shownState() == "list"; }));
    settle(700'000);  // the slide to today
    return page;
  }
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    // A theme switch an earlier test made rebuilds the screens a moment later: not in this one.
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    const char* fixedDay = std::getenv("MORAVIN_TEST_FIXED_DAY");
    ASSERT_NE(fixedDay, nullptr) << "run through ctest, which fixes the day";
    ASSERT_EQ(RecordStamp::dayText(today()), fixedDay) << "the wall clock is not the fixed day";
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);
    Registry& r = Registry::instance();
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    items_ = &r.put<CalendarDataService>(
        std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account_, StoredCalendarDataContext::shared(),
                                              Clock::system()),
        true);
    events_ = &r.put<CalendarEventService>(
        std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account_, StoredCalendarDataContext::shared(),
                                               Clock::system()),
        true);
    CalendarService::UserData userData;
    userData.init = [this] {
      items_->initCalendarDataService();
      events_->initCalendarEventService();
    };
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, [](std::string_view, std::string_view) { return 0; },
                                          Orlenta::shared(), userData),
        true);
    ASSERT_TRUE(calendar_->initCalendarService(&error)) << error;
    HomeController::hooks().rebuildMain = [] {};
    HomeController::hooks().requestSubAccountList = [] {};
    openWindow(1280, 800);
    window_.get_style_context()->add_class("moravin");  // the page background of the theme
  }

  void TearDown() override {
    if (!display_) return;
    delete page_;  // a managed child removed from its container is not deleted with it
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
    HomeController::hooks() = {};
    HiveDb::close();
    SharedPref::resetForTest();
  }

  HomePage& show() {
    delete page_;
    page_ = Gtk::make_managed<HomePage>();
    overlay_.add(*page_);
    window_.show_all();
    // The list view shows no grid: waiting for one there only ran out the wait's limit.
    EXPECT_TRUE(test::pumpUntil([&] {
      if (config_->viewMode() == EViewMode::list) return page_->listPage().shownState() != "loading";
      return grid().shownPage()->grid() && grid().shownPage()->grid()->rows() > 0;
    }));
    settle();
    // A changed grid setting sends the pager back to today's page from an idle, which a
    // loaded machine may not have reached within the pause: run it now, not in the middle
    // of a later slide.
    test::pumpPending();
    return *page_;
  }

  CalendarGridPage& grid() { return page_->gridPage(); }
  HomeController& home() { return HomeController::to(); }
  CalendarGridController& gridController() { return CalendarGridController::to(); }

  // pageOffset, the pager's page and the page widget on screen agree.
  void expectInStep(int offset) {
    EXPECT_FALSE(grid().animating());
    EXPECT_EQ(home().pageOffset(), offset);
    EXPECT_EQ(grid().currentPage() - gridController().initialPage(), offset);
    EXPECT_EQ(grid().shownPage()->monthOffset(), offset);
    const auto prepared = grid().preparedOffsets();
    EXPECT_EQ(prepared[1], offset);
  }

  void awaitSlide() {
    ASSERT_TRUE(test::pumpUntil([&] { return !grid().animating(); }));
    test::pumpPending();
  }

  // Jumps to the page showing `date` and waits until the slide ended and the home tab
  // took its offset and the page is cached (the offset reaches the home tab on a later
  // turn, which a loaded machine may run after the slide's end). Returns the offset the
  // jump landed on.
  int jumpTo(const year_month_day& date) {
    std::optional<int> landed;
    gridController().jump2Page(date, home().pageOffset(), [&landed](int offset) { landed = offset; });
    const bool settledThere = test::pumpUntil([&] {
      return landed.has_value() && !grid().animating() && home().pageOffset() == *landed &&
             calendar_->getPageCache(*landed) != nullptr;
    });
    EXPECT_TRUE(settledThere) << "the jump did not come to rest on its page";
    test::pumpPending();
    return landed.value_or(home().pageOffset());
  }

  void scroll(GdkScrollDirection direction) {
    GdkEvent* ev = gdk_event_new(GDK_SCROLL);
    ev->scroll.direction = direction;
    ev->scroll.window = GDK_WINDOW(g_object_ref(grid().get_window()->gobj()));
    grid().event(ev);
    gdk_event_free(ev);
  }

  test::TempHome home_;
  LocalAccount account_;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  CalendarService* calendar_ = nullptr;
  std::unique_ptr<ThemeCssBridge> css_;
  HomePage* page_ = nullptr;
};

// The grid's title is a month picker on the page's month: it follows the pager, and a
// month picked there moves the pager to it.
TEST_F(HomeScreens, TheTitlePicksTheMonthOfThePage) {
  HomePage& page = show();
  const AppLocale locale = LanguageService::getInstance().getLocale();
  const auto title = [&] { return dynamic_cast<ZQDatePicker*>(findNamed(page.titleRow(), "home-title")); };
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->buttonText(), DateFormatter::formatSkeleton("yMMM", locale, today()));
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Down));
  test::pumpPending();
  const year_month_day next{today().year() / today().month() / 1d + months{1}};
  EXPECT_EQ(title()->buttonText(), DateFormatter::formatSkeleton("yMMM", locale, next));

  const year_month_day picked{today().year() / today().month() / 1d + months{5}};
  title()->button().clicked();
  test::pumpPending();
  ASSERT_NE(title()->content(), nullptr);
  title()->content()->handleDateChanged(
      DateTime::local(static_cast<int>(picked.year()), static_cast<unsigned>(picked.month()), 1));
  test::pumpPending();
  title()->content()->footer().confirmButton().clicked();
  awaitSlide();
  expectInStep(5);
  test::pumpPending();
  EXPECT_EQ(title()->buttonText(), DateFormatter::formatSkeleton("yMMM", locale, picked));

  // The list shows today's date as plain text.
  home().switchViewMode();
  test::pumpPending();
  EXPECT_EQ(title(), nullptr);
  auto* text = dynamic_cast<Gtk::Label*>(findNamed(page.titleRow(), "home-title"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get_text(), DateFormatter::formatSkeleton("yMMMd", locale, today()));
}

TEST_F(HomeScreens, PageOffsetFollowsEveryKindOfMove) {
  HomePage& page = show();
  expectInStep(0);
  EXPECT_EQ(findNamed(page.titleRow(), "home-today"), nullptr);
  auto* next = dynamic_cast<Gtk::Button*>(findNamed(page.titleRow(), "home-next"));
  ASSERT_NE(next, nullptr);
  next->clicked();
  test::pumpPending();  // the title row is built again on a later turn
  expectInStep(1);
  EXPECT_NE(findNamed(page.titleRow(), "home-today"), nullptr);
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Down));
  expectInStep(2);
  scroll(GDK_SCROLL_DOWN);
  expectInStep(3);
  scroll(GDK_SCROLL_UP);
  expectInStep(2);

  // A drag past half the width turns the page; a short one settles back.
  const double width = grid().get_allocated_width();
  grid().dragBegin();
  grid().dragUpdate(-0.7 * width);
  grid().dragEnd();
  awaitSlide();
  expectInStep(3);
  grid().dragBegin();
  grid().dragUpdate(0.2 * width);
  grid().dragEnd();
  awaitSlide();
  expectInStep(3);
  grid().dragBegin();
  grid().dragUpdate(3);  // within the tap slop: nothing moves
  grid().dragEnd();
  expectInStep(3);

  // A far jump interrupted by a key: the slide ends on its page, then the key moves on.
  gridController().jump2Page(year_month_day{sys_days{today()} - days{200}}, home().pageOffset());
  EXPECT_TRUE(grid().animating());
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Up));
  awaitSlide();
  const int afterJump = home().pageOffset();
  expectInStep(afterJump);
  EXPECT_LT(afterJump, -5);

  // Home brings today's page back, with a slide.
  EXPECT_TRUE(page.onKey(GDK_KEY_Home));
  awaitSlide();
  expectInStep(0);
  test::pumpPending();
  EXPECT_EQ(findNamed(page.titleRow(), "home-today"), nullptr);

  // No key moves the pager while a dialog is open.
  page.onSearch();
  EXPECT_FALSE(page.onKey(GDK_KEY_Page_Down));
  DialogHost::root()->closeTop();
  expectInStep(0);
}

// The main window built again (after a sign-in from the cloud button) builds a new home
// page while the old one still waits to be destroyed: the new page starts on today's page
// with its grid, title and today button (the title kept the old page's month and the next
// page jumped from there).
TEST_F(HomeScreens, ANewHomePageStartsOnTodayWithItsGrid) {
  HomePage& first = show();
  EXPECT_TRUE(first.onKey(GDK_KEY_Page_Down));
  EXPECT_TRUE(first.onKey(GDK_KEY_Page_Down));
  expectInStep(2);
  HomePage* old = page_;
  overlay_.remove();  // waits, as a page the navigator took off, until the new one is up
  page_ = nullptr;
  HomePage& page = show();
  delete old;
  test::pumpPending();
  expectInStep(0);
  const AppLocale locale = LanguageService::getInstance().getLocale();
  auto* title = dynamic_cast<ZQDatePicker*>(findNamed(page.titleRow(), "home-title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->buttonText(), DateFormatter::formatSkeleton("yMMM", locale, today()));
  EXPECT_EQ(findNamed(page.titleRow(), "home-today"), nullptr);
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Down));
  test::pumpPending();
  expectInStep(1);
  for (const bool dark : {false, true}) {
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    capture(window_, dark ? "home_new_page_next_dark" : "home_new_page_next_light");
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
}

// Every frame that draws a page of the grid draws the title of that page: the title row
// follows a turn in the same frame, not one frame later.
TEST_F(HomeScreens, TheTitleChangesInTheFrameThatDrawsTheNewPage) {
  HomePage& page = show();
  const AppLocale locale = LanguageService::getInstance().getLocale();
  // The shown title row's month picker (a replaced row is hidden until destroyed).
  const auto shownTitle = [&]() -> std::string {
    for (Gtk::Widget* row : page.titleRow().get_children()) {
      if (!row->get_visible()) continue;
      if (auto* picker = dynamic_cast<ZQDatePicker*>(findNamed(*row, "home-title"))) return picker->buttonText();
    }
    return {};
  };
  const auto monthOf = [&](int offset) {
    return DateFormatter::formatSkeleton("yMMM", locale, year_month_day{today().year() / today().month() / 1d + months{offset}});
  };
  int draws = 0;
  std::vector<std::string> mismatches;
  sigc::connection drawn = grid().signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        ++draws;
        const int offset = grid().shownPage()->monthOffset();
        if (shownTitle() != monthOf(offset)) {
          mismatches.push_back("page " + std::to_string(offset) + " under " + shownTitle());
        }
        return false;
      },
      false);
  for (const guint key : {GDK_KEY_Page_Down, GDK_KEY_Page_Down, GDK_KEY_Page_Up, GDK_KEY_Home}) {
    const int before = draws;
    EXPECT_TRUE(page.onKey(key));
    ASSERT_TRUE(test::pumpUntil([&] { return draws > before && !grid().animating(); }));
    test::pumpPending();
  }
  drawn.disconnect();
  EXPECT_TRUE(mismatches.empty()) << mismatches.front();
}

// The grid's days by the keyboard: the focused day starts on today, the arrows move it by
// a day and a week and past a page's edge turn the page, Enter and space open the card
// of the focused day as a tap on it does, a page turned by Page Down starts on its first
// day and Home brings back today. The day is marked only while the focus is shown.
TEST_F(HomeScreens, TheKeyboardMovesAndOpensTheGridsDay) {
  std::vector<std::string> opened;
  ZIDeviviraEditorEntry::setFactory([&](const std::string& date) {
    opened.push_back(date);
    return ZIDeviviraEditorEntry::Editor{Gtk::make_managed<Gtk::Label>(date), [] { return true; }};
  });
  HomePage& page = show();
  test::focusWindow(window_);
  grid().grab_focus();
  window_.set_focus_visible(true);
  ASSERT_TRUE(grid().has_focus());
  const auto key = [](const year_month_day& d) { return RecordStamp::dayText(d); };
  const auto dayAfter = [&](int n) { return key(year_month_day{sys_days{today()} + days{n}}); };
  EXPECT_EQ(grid().focusDay(), key(today()));

  struct Step {
    guint keyval;
    int day;     // days from today the focus lands on
    int offset;  // the page it is on
  };
  // Today is 31 March 2024, a Sunday: the first day of the last row of March's page (six
  // rows from Sunday) and of the first row of April's.
  const auto march = calendar_->getPageCache(0);
  const auto april = calendar_->getPageCache(1);
  ASSERT_TRUE(march && april);
  ASSERT_EQ(march->getCalendarCellByKey(dayAfter(7)), nullptr) << "March's page shows 7 April";
  ASSERT_NE(april->getCalendarCellByKey(key(today())), nullptr) << "April's page does not show 31 March";
  ASSERT_EQ(april->getCalendarCellByKey(dayAfter(-1)), nullptr) << "April's page shows 30 March";
  const Step steps[] = {{GDK_KEY_Left, -1, 0}, {GDK_KEY_Up, -8, 0},   {GDK_KEY_Right, -7, 0},
                        {GDK_KEY_Down, 0, 0},  {GDK_KEY_Down, 7, 1},  {GDK_KEY_Up, 0, 1},
                        {GDK_KEY_Left, -1, 0}, {GDK_KEY_Right, 0, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(gdk_keyval_name(step.keyval)) + " to " + dayAfter(step.day));
    test::sendKey(window_, step.keyval);
    test::pumpPending();
    expectInStep(step.offset);
    EXPECT_EQ(grid().focusDay(), dayAfter(step.day));
  }

  // Enter and space open the focused day's card, over the page on screen.
  for (guint open : {GDK_KEY_Return, GDK_KEY_space}) {
    SCOPED_TRACE(gdk_keyval_name(open));
    opened.clear();
    test::sendKey(window_, open);
    test::pumpPending();
    EXPECT_EQ(opened, std::vector<std::string>{key(today())});
    ASSERT_EQ(DialogHost::root()->count(), 1u);
    DialogHost::root()->closeTop();
    test::pumpPending();
    grid().grab_focus();
  }
  expectInStep(0);

  // Page Down: April's page, from its first day; Up goes back to March's page.
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Down));
  test::pumpPending();
  expectInStep(1);
  ASSERT_TRUE(test::pumpUntil([&] { return !grid().focusDay().empty(); }));
  EXPECT_EQ(grid().focusDay(), "2024-04-01");
  test::sendKey(window_, GDK_KEY_Up);
  test::pumpPending();
  expectInStep(0);
  EXPECT_EQ(grid().focusDay(), "2024-03-25");

  // The mark: the focused cell's ring is drawn while the window shows focus, not after a
  // click hid it.
  const auto drawn = [&] {
    Gtk::Widget& table = grid().shownPage()->table();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, table.get_allocated_width(),
                                               table.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(table.gobj(), cr->cobj());
    surface->flush();
    std::vector<unsigned char> pixels(surface->get_data(),
                                      surface->get_data() + surface->get_stride() * surface->get_height());
    return pixels;
  };
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    css_->apply();
    window_.set_focus_visible(true);
    ASSERT_TRUE(test::pumpUntil([&] { return grid().shownPage()->grid() && !grid().focusDay().empty(); }));
    capture(window_, std::string("home_grid_focus_day_") + (dark ? "dark" : "light"));
    const auto marked = drawn();
    window_.set_focus_visible(false);
    test::pumpPending();
    EXPECT_NE(drawn(), marked) << "the focused day is drawn the same with and without the focus shown";
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);

  // Home: today's day again, here on the page already shown.
  window_.set_focus_visible(true);
  EXPECT_TRUE(page.onKey(GDK_KEY_Home));
  test::pumpPending();
  expectInStep(0);
  EXPECT_EQ(grid().focusDay(), key(today()));
  ZIDeviviraEditorEntry::setFactory(nullptr);
}

// Week display: whatever the counting says, a jump ends on a page whose cells hold the date.
TEST_F(HomeScreens, WeekDisplayLandsOnAPageShowingTheDate) {
  struct Mode {
    const char* name;
    EDispMonth disp;
    int passedWeeks;
  };
  const Mode modes[] = {{"floating, no passed week", EDispMonth::floating, 0},
                        {"floating, one passed week", EDispMonth::floating, 1},
                        {"fixing", EDispMonth::fixing, 1}};
  for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
    test::ScopedTimeZone tz(zone);
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(zone) + ", " + m.name);
      config_->maxRow(5);
      config_->passedWeeks(m.passedWeeks);
      config_->dipsMonth(m.disp);
      show();
      settle();
      // Dates on both sides of the borders of the counted pages around today.
      for (int week = -12; week <= 12; week += 5) {
        const sys_days base = sys_days{today()} + days{7 * week};
        const int counted = gridController().pageOf(year_month_day{base});
        for (int side = -1; side <= 1; side += 2) {
          // The first day of the counted page's block and the day before it.
          int lo = 0;
          for (int d = 0; d > -40; --d) {
            if (gridController().pageOf(year_month_day{base + days{d}}) != counted) break;
            lo = d;
          }
          const year_month_day date{base + days{lo + (side < 0 ? -1 : 0)}};
          SCOPED_TRACE(RecordStamp::dayText(date));
          const int landed = jumpTo(date);
          const auto cache = calendar_->getPageCache(landed);
          ASSERT_NE(cache, nullptr);
          EXPECT_NE(cache->getCalendarCellByKey(RecordStamp::dayText(date)), nullptr);
          expectInStep(landed);
        }
      }
    }
  }
}

// Every date of the fixed day's year, in every display mode and from three first weekdays:
// a jump lands on a page that shows it, and that page is the date's own. Floating pages
// tile the days (each day on exactly one page); the month modes give each month exactly
// one page (fixing pages once stepped by weeks and skipped whole months).
TEST_F(HomeScreens, EveryDateOfTheYearLandsOnItsOnePage) {
  struct Mode {
    const char* name;
    EDispMonth disp;
    int passedWeeks;
  };
  const Mode modes[] = {{"floating, no passed week", EDispMonth::floating, 0},
                        {"floating, one passed week", EDispMonth::floating, 1},
                        {"fixing", EDispMonth::fixing, 1},
                        {"entire", EDispMonth::entire, 1}};
  const year y = today().year();
  for (ECalendarWeek first : {ECalendarWeek::monday, ECalendarWeek::sunday, ECalendarWeek::saturday}) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(m.name) + ", first weekday " + std::to_string(static_cast<int>(first)));
      config_->maxRow(5);
      config_->passedWeeks(m.passedWeeks);
      config_->dipsMonth(m.disp);
      config_->startDayOfWeek(first);
      CalendarGridController grid;  // the stored settings, the clock and the real page cache
      // The pages a jump may reach from this year, one more on each side.
      std::vector<int> offsets;
      for (int o = grid.pageOf(y / January / 1d) - grid.initialPage() - 2;
           o <= grid.pageOf(y / December / 31d) - grid.initialPage() + 2; ++o) {
        offsets.push_back(o);
      }
      ASSERT_TRUE(calendar_->initPageCacheOffset(offsets));
      for (sys_days d{y / January / 1d}; d <= sys_days{y / December / 31d}; d += days{1}) {
        const year_month_day date{d};
        const std::string key = RecordStamp::dayText(date);
        SCOPED_TRACE(key);
        std::optional<int> landed;
        grid.jump2Page(date, 0, [&landed](int offset) { landed = offset; });
        ASSERT_TRUE(landed.has_value());
        const auto page = calendar_->getPageCache(*landed);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->getCalendarCellByKey(key), nullptr) << "the page jumped to does not show the date";
        std::vector<int> own;
        for (const int o : offsets) {
          const auto p = calendar_->getPageCache(o);
          ASSERT_NE(p, nullptr);
          ASSERT_TRUE(p->solarDate.has_value());
          const bool mine = m.disp == EDispMonth::floating
                                ? p->getCalendarCellByKey(key) != nullptr
                                : p->solarDate->nYear == static_cast<int>(date.year()) &&
                                      p->solarDate->nMonth == static_cast<int>(static_cast<unsigned>(date.month()));
          if (mine) own.push_back(o);
        }
        ASSERT_EQ(own.size(), 1u) << "pages of its own: " << own.size();
        EXPECT_EQ(own.front(), *landed);
      }
    }
  }
}

TEST_F(HomeScreens, MenuSwitchesTheViewAndTheListShowsTodayOnTop) {
  const std::string todayKey = RecordStamp::dayText(today());
  auto item = items_->getItemByDate(todayKey);
  item->it_content = "Write the report\n[+]Buy milk";
  items_->updateAndSaveItem(item);
  auto older = items_->getItemByDate(RecordStamp::dayText(year_month_day{sys_days{today()} - days{3}}));
  older->it_content = "Dentist";
  older->it_bgcolor = "A0E8FF";
  items_->updateAndSaveItem(older);

  for (const char* language : {"en", "zh_CN"}) {
    for (bool dark : {false, true}) {
      const std::string tag = std::string(language == std::string("en") ? "en" : "zh") + (dark ? "_dark" : "_light");
      SCOPED_TRACE(tag);
      LanguageService::getInstance().updateLanguage(language);
      ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
      css_->apply();
      config_->viewMode(EViewMode::grid);
      HomePage& page = show();
      capture(window_, "home_grid_" + tag);

      auto* menu = dynamic_cast<HomeMenu*>(findNamed(page.titleRow(), "home-menu"));
      ASSERT_NE(menu, nullptr);
      ASSERT_TRUE(menu->open());
      settle();
      auto* popup = findNamed(overlay_, "home-menu-popup");
      ASSERT_NE(popup, nullptr);
      // The window's short side is 800: tablet-sized, so at least 100 wide.
      EXPECT_GE(popup->get_allocated_width(), 100);
      capture(window_, "home_menu_" + tag);
      const auto entries = menu->entries();
      ASSERT_EQ(entries.size(), 4u);
      EXPECT_EQ(entries[2].label, "listMode");
      menu->choose(2);
      ASSERT_TRUE(test::pumpUntil([&] { return !home().isGrid(); }));
      EXPECT_EQ(page.pager().get_visible_child_name(), "list");
      test::pumpPending();  // the title row (and its menu) is built again
      menu = dynamic_cast<HomeMenu*>(findNamed(page.titleRow(), "home-menu"));
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->entries()[2].label, "gridMode");

      CalendarListPage& list = page.listPage();
      ASSERT_TRUE(test::pumpUntil([&] { return list.shownState() == "list"; }));
      settle(500'000);  // the slide to today
      ASSERT_FALSE(CalendarListController::to().shownItems.empty());
      EXPECT_EQ(CalendarListController::to().shownItems.front()->date, todayKey);
      test::pumpPending();
      EXPECT_NE(findNamed(page.titleRow(), "home-sort"), nullptr);
      EXPECT_NE(findNamed(page.titleRow(), "home-today"), nullptr);
      capture(window_, "home_list_" + tag);

      // Sort: oldest first, from the top.
      home().toggleListSort();
      EXPECT_EQ(CalendarListController::to().shownItems.back()->date, todayKey);
      home().toggleListSort();
      EXPECT_EQ(CalendarListController::to().shownItems.front()->date, todayKey);

      // A card opens the day editor as a card over the list.
      list.openDate(todayKey);
      EXPECT_EQ(DialogHost::root()->count(), 1u);
      DialogHost::root()->closeTop();
      config_->viewMode(EViewMode::grid);
    }
  }
}

// A page whose controller has closed (the next page's took its place while this one waits
// to be destroyed) ignores what its title row still delivers: the list's order button and a
// month confirmed in the grid's title picker do nothing.
TEST_F(HomeScreens, ATitleRowAfterItsControllerClosedDoesNothing) {
  config_->viewMode(EViewMode::list);
  HomePage& list = show();
  auto* sort = dynamic_cast<Gtk::Button*>(findNamed(list.titleRow(), "home-sort"));
  ASSERT_NE(sort, nullptr);
  const bool down = SharedPref::box().get<bool>("calendar_list_sort_down").value_or(true);
  Registry::instance().remove<HomeController>();
  sort->clicked();
  test::pumpPending();
  EXPECT_EQ(SharedPref::box().get<bool>("calendar_list_sort_down").value_or(true), down);

  config_->viewMode(EViewMode::grid);
  HomePage& grid = show();
  auto* title = dynamic_cast<ZQDatePicker*>(findNamed(grid.titleRow(), "home-title"));
  ASSERT_NE(title, nullptr);
  title->button().clicked();
  test::pumpPending();
  ASSERT_NE(title->content(), nullptr);
  const year_month_day picked{today().year() / today().month() / 1d + months{3}};
  title->content()->handleDateChanged(
      DateTime::local(static_cast<int>(picked.year()), static_cast<unsigned>(picked.month()), 1));
  Registry::instance().remove<HomeController>();
  title->content()->footer().confirmButton().clicked();
  test::pumpPending();
  EXPECT_EQ(grid.gridPage().shownPage()->monthOffset(), 0) << "the pager moved without its controller";
}

// The title row built again after a choice by keys (the view switched from the menu, the
// list's order turned by its button) keeps the keyboard on the control that was pressed.
TEST_F(HomeScreens, TheTitleRowKeepsTheKeyboardThroughItsRebuild) {
  config_->viewMode(EViewMode::grid);
  HomePage& page = show();
  test::focusWindow(window_);
  const auto focusName = [&] { return window_.get_focus() ? window_.get_focus()->get_name().raw() : std::string("none"); };
  auto* menu = dynamic_cast<HomeMenu*>(findNamed(page.titleRow(), "home-menu"));
  ASSERT_NE(menu, nullptr);
  menu->grab_focus();
  ASSERT_TRUE(menu->open());
  settle();
  menu->choose(2);  // the list view, as Enter on its entry
  ASSERT_TRUE(test::pumpUntil([&] { return !home().isGrid(); }));
  test::pumpPending();
  EXPECT_EQ(focusName(), "home-menu");

  Gtk::Widget* sort = findNamed(page.titleRow(), "home-sort");
  ASSERT_NE(sort, nullptr);
  sort->grab_focus();
  const bool down = SharedPref::box().get<bool>("calendar_list_sort_down").value_or(true);
  test::sendKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil(
      [&] { return SharedPref::box().get<bool>("calendar_list_sort_down").value_or(true) != down; }));
  test::pumpPending();
  EXPECT_EQ(focusName(), "home-sort");

  // The today button pressed by keys goes with the page it brought back from: the keyboard
  // moves on to the control that followed it.
  config_->viewMode(EViewMode::grid);
  ASSERT_TRUE(test::pumpUntil([&] { return home().isGrid() && findNamed(page.titleRow(), "home-next") != nullptr; }));
  test::pumpPending();  // the changed setting sends the pager to today's page from an idle
  Gtk::Widget* next = findNamed(page.titleRow(), "home-next");
  next->grab_focus();
  test::sendKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return findNamed(page.titleRow(), "home-today") != nullptr; }));
  test::pumpPending();
  findNamed(page.titleRow(), "home-today")->grab_focus();
  test::sendKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return findNamed(page.titleRow(), "home-today") == nullptr; }));
  test::pumpPending();
  EXPECT_EQ(focusName(), "home-previous") << "the today button's rebuild left the keyboard nowhere";
}

// The agenda list built again after a change (the day's editor closed) keeps the
// keyboard on the day's card it was on.
TEST_F(HomeScreens, TheAgendaKeepsTheKeyboardOnItsDayThroughAReload) {
  const std::string todayKey = RecordStamp::dayText(today());
  auto item = items_->getItemByDate(todayKey);
  item->it_content = "Write the report";
  items_->updateAndSaveItem(item);
  config_->viewMode(EViewMode::list);
  HomePage& page = show();
  CalendarListPage& list = page.listPage();
  ASSERT_TRUE(test::pumpUntil([&] { return list.shownState() == "list"; }));
  settle(500'000);  // the slide to today
  const auto todayCard = [&]() -> Gtk::Widget* {
    const auto& shown = CalendarListController::to().shownItems;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i]->date == todayKey) return const_cast<Gtk::Widget*>(list.cardAt(static_cast<int>(i)));
    }
    return nullptr;
  };
  Gtk::Widget* card = todayCard();
  ASSERT_NE(card, nullptr);
  test::focusWindow(window_);
  card->grab_focus();
  ASSERT_TRUE(card->is_focus());

  item->it_content = "Write the report\nCall mum";
  items_->updateAndSaveItem(item);
  ASSERT_TRUE(test::pumpUntil([&] {
    for (const CalendarListItem* shown : CalendarListController::to().shownItems) {
      if (shown->date == todayKey) return shown->lines.size() == 2 && list.shownState() == "list";
    }
    return false;
  }));
  test::pumpPending();
  EXPECT_EQ(window_.get_focus(), todayCard()) << "the reload left the keyboard nowhere";
}

// An idle window sleeps: once the agenda list, search, a sync banner and the settings
// dialog were each opened and closed and the window settled, its frame clock neither ticks
// nor paints over the next two seconds' worth of frame periods (a running tick callback or
// spinner left behind would tick on every one of them).
TEST_F(HomeScreens, AnIdleWindowRunsNoFrames) {
  // Settled: a second without a frame, within half a minute; then two seconds' worth of
  // frame periods without a tick or a paint.
  const auto expectIdle = [&](const char* when) {
    SCOPED_TRACE(when);
    const test::FrameCount settling = test::countFrames(window_, 30 * 60, 60);
    ASSERT_LT(settling.periods, 30 * 60) << "still drawing after 30 s: " << settling.updates << " ticks, "
                                         << settling.paints << " paints";
    const test::FrameCount idle = test::countFrames(window_, 120);
    EXPECT_EQ(idle.updates, 0) << "frame-clock ticks while nothing moves";
    EXPECT_EQ(idle.paints, 0) << "frames painted while nothing changes";
  };
  HomePage& page = show();
  ToastUtil::init(&overlay_);
  expectIdle("the month grid as it opens, its agenda list never shown");

  home().switchViewMode();
  ASSERT_TRUE(test::pumpUntil([&] { return page.listPage().shownState() == "list"; }));
  settle(500'000);
  home().switchViewMode();
  ASSERT_TRUE(test::pumpUntil([&] { return home().isGrid(); }));

  page.onSearch();
  settle(300'000);
  DialogHost::root()->closeTop();

  ToastUtil::syncSuccess("Synced", 40);
  ASSERT_NE(ToastUtil::currentWidget(), nullptr);
  const auto bannerGone = [] { return ToastUtil::currentWidget() == nullptr; };
  ASSERT_TRUE(test::pumpUntil(bannerGone));

  DialogCommonOptions options;
  options.width = 600;
  const DialogHost::Id settings = DialogUtil::showCommonDialog(
      Rgba::fromArgb(DialogUtil::kBarrierArgb), Gtk::make_managed<SettingPage>("/calendarset"), options);
  settle(300'000);
  DialogHost::root()->close(settings);

  expectIdle("after the list, search, a banner and the settings");
  ToastUtil::init(nullptr);
}

// The agenda makes cards only around what is shown, however deep today lies, while the
// scroll range, today's place, Page Down, load-more and a reload after a change behave as
// over a column of every card.
TEST_F(HomeScreens, TheAgendaBuildsCardsOnlyAroundWhatIsShown) {
  constexpr int kToday = 100;
  auto entries = std::make_shared<std::vector<CalendarListItem>>();
  const auto entryOn = [&](int daysAhead, int n) {
    CalendarListItem item;
    item.date = RecordStamp::dayText(year_month_day{sys_days{today()} + days{daysAhead}});
    for (int line = 0; line <= n % 4; ++line) item.lines.push_back("Entry " + std::to_string(n) + " line " + std::to_string(line));
    // Now and then a line long enough to wrap, which the estimate may get wrong.
    if (n % 7 == 0) item.lines.push_back("A long line " + std::string(30, 'w') + " " + std::string(200, 'x'));
    return item;
  };
  for (int i = 0; i < 300; ++i) entries->push_back(entryOn(kToday - i, i));
  HomePage& page = showAgenda(entries);
  CalendarListPage& list = page.listPage();
  CalendarListController& controller = CalendarListController::to();
  ASSERT_EQ(controller.todayIndex, kToday);
  ASSERT_EQ(controller.shownItems.size(), 120u);
  auto adjustment = list.scroller().get_vadjustment();

  // Every card that exists is where the list places it and as high as it draws itself;
  // every entry in view has its card.
  const auto checkPlaces = [&](const std::string& when) {
    SCOPED_TRACE(when);
    // Cards made on this turn are laid out on the next frame.
    ASSERT_TRUE(test::pumpUntil([&] {
      for (int i : list.builtCards()) {
        if (list.cardAt(i)->get_allocated_height() <= 1) return false;
      }
      return true;
    }));
    const std::vector<int> built = list.builtCards();
    EXPECT_LT(built.size(), 40u);
    for (int i : built) {
      const Gtk::Widget* card = list.cardAt(i);
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->get_allocation().get_y(), std::lround(list.topOf(i))) << i;
      EXPECT_EQ(card->get_allocated_height(), std::lround(list.topOf(i + 1) - list.topOf(i))) << i;
    }
    for (int i = 0; i < static_cast<int>(controller.shownItems.size()); ++i) {
      const bool inView = list.topOf(i + 1) > adjustment->get_value() &&
                          list.topOf(i) < adjustment->get_value() + adjustment->get_page_size();
      if (inView) EXPECT_TRUE(std::ranges::find(built, i) != built.end()) << i;
    }
    EXPECT_DOUBLE_EQ(adjustment->get_upper(), std::ceil(list.extent()));
  };
  checkPlaces("today");
  EXPECT_NEAR(adjustment->get_value(), list.topOf(kToday) - 10, 1);
  EXPECT_GT(list.extent(), 100 * 60.0);  // the range covers the entries above today

  // Page Down moves the list by about a view.
  const double before = adjustment->get_value();
  EXPECT_TRUE(page.onKey(GDK_KEY_Page_Down));
  test::pumpPending();
  EXPECT_GT(adjustment->get_value(), before + adjustment->get_page_size() / 2);
  checkPlaces("page down");

  // Where an entry is at the top of the view: its date and the distance into it.
  const auto topEntry = [&] {
    int i = 0;
    while (list.topOf(i + 1) <= adjustment->get_value()) ++i;
    return std::pair{controller.shownItems[static_cast<std::size_t>(i)]->date, adjustment->get_value() - list.topOf(i)};
  };
  // The bottom: one page more, the view stays on what it showed.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  const auto atBottom = topEntry();
  ASSERT_TRUE(test::pumpUntil([&] { return controller.shownItems.size() == 140u; }));
  test::pumpPending();
  EXPECT_EQ(topEntry(), atBottom);
  checkPlaces("one page more");

  // A change reloads the list without losing the place, though a newer entry came on top.
  const auto kept = topEntry();
  entries->insert(entries->begin(), entryOn(kToday + 1, 3));
  const int builds = controller.buildsTaken();
  controller.reloadData(false);
  ASSERT_TRUE(test::pumpUntil([&] { return controller.buildsTaken() > builds; }));
  settle();  // the new cards laid out
  EXPECT_EQ(controller.shownItems.front()->date, entries->front().date);
  const auto after = topEntry();
  EXPECT_EQ(after.first, kept.first);
  EXPECT_NEAR(after.second, kept.second, 1);
  checkPlaces("reloaded");
}

TEST(HomeMenuWidth, LongestLabelByCharactersAndTheWidthBounds) {
  EXPECT_EQ(HomeMenu::longestLabel({"Search", "Sub account", "Calendar View", "Cell Setting"}), "Calendar View");
  EXPECT_EQ(HomeMenu::longestLabel({"子账号", "日历设置", "格子设置"}), "日历设置");  // the first of equals
  EXPECT_EQ(HomeMenu::longestLabel({"日历设置", "abcde"}), "abcde");               // characters, not bytes
  EXPECT_DOUBLE_EQ(HomeMenu::menuWidth(75, 120, 40), 75);
  EXPECT_DOUBLE_EQ(HomeMenu::menuWidth(75, 120, 150), 150);
  EXPECT_DOUBLE_EQ(HomeMenu::menuWidth(75, 120, 400), 195);
  EXPECT_DOUBLE_EQ(HomeMenu::menuWidth(100, 120, 400), 220);
}

// The menu's sub-account card is the one the account settings open: Escape closes it as
// its cross does, and the add button at its top-left corner shows its whole ring and no
// hover box reaching out of the card's rounded corner, in the light and the dark theme.
TEST_F(HomeScreens, TheMenusSubAccountCardClosesOnEscapeAndItsAddButtonStaysInside) {
  BackKey::install(window_);
  config_->viewMode(EViewMode::grid);
  HomePage& page = show();
  for (const bool dark : {false, true}) {
    const std::string tag = dark ? "dark" : "light";
    SCOPED_TRACE(tag);
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    css_->apply();
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    auto* menu = dynamic_cast<HomeMenu*>(findNamed(page.titleRow(), "home-menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->open());
    ASSERT_EQ(menu->entries()[1].label, "subAccountTitle");
    menu->choose(1);
    Gtk::Widget* add = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
      add = findNamed(overlay_, "sub-account-add");
      return add != nullptr && add->get_mapped() && host_->count() == 1;  // the menu gone, the card open
    }));

    const test::Ring ring = test::ringOf(window_, *add, nullptr);
    EXPECT_GE(ring.strong, add->get_allocated_width() + add->get_allocated_height());
    EXPECT_TRUE(ring.left && ring.right && ring.top && ring.bottom) << "the ring is cut off";
    capture(window_, "home_sub_account_add_ring_" + tag);
    window_.unset_focus();
    const test::Area rest = test::drawnAround(window_, *add);
    add->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    const test::Area hovered = test::drawnAround(window_, *add);
    capture(window_, "home_sub_account_add_hover_" + tag);
    add->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
    EXPECT_TRUE(hovered.pixels == rest.pixels) << "the pointer over the button paints a box";

    test::sendKey(window_, GDK_KEY_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return host_->count() == 0; })) << "Escape left the card open";
    host_->closeAll();
    test::pumpPending();
  }
}

// The day whose card was opened by a tap keeps the keyboard's ring when the card closes
// (Escape), as one opened by keys does, instead of the ring going back to today.
TEST_F(HomeScreens, TheRingStaysOnTheDayWhoseCardClosed) {
  ZIDeviviraEditorEntry::setFactory([](const std::string& date) {
    return ZIDeviviraEditorEntry::Editor{Gtk::make_managed<Gtk::Label>(date), [] { return true; }};
  });
  show();
  test::focusWindow(window_);
  window_.set_focus_visible(true);
  const std::string todayKey = RecordStamp::dayText(today());
  const ZIDeviviraGrid* table = grid().shownPage()->grid();
  ASSERT_NE(table, nullptr);
  std::pair<int, int> other{-1, -1};
  for (int r = 0; r < table->rows() && other.first < 0; ++r) {
    for (int c = 0; c < table->columns(); ++c) {
      const ZIDeviviraCell* cell = table->cell(r, c);
      if (cell != nullptr && !cell->blank() && cell->dateKey() != todayKey) {
        other = {r, c};
        break;
      }
    }
  }
  ASSERT_GE(other.first, 0);
  const std::string tapped = table->cell(other.first, other.second)->dateKey();
  grid().grab_focus();  // as the press of the tap does
  ASSERT_TRUE(grid().shownPage()->openCell(other.first, other.second));
  ASSERT_EQ(DialogHost::root()->count(), 1u);
  DialogHost::root()->handleBack();
  ASSERT_TRUE(test::pumpUntil([] { return DialogHost::root()->count() == 0; }));
  test::pumpPending();
  EXPECT_TRUE(grid().has_focus());
  EXPECT_EQ(grid().focusDay(), tapped);
  ZIDeviviraEditorEntry::setFactory(nullptr);
}

// Tab walks the agenda's cards into view: the card with the keyboard is on screen, also
// when it was one of the cards made below the shown part.
TEST_F(HomeScreens, TabBringsTheAgendasCardIntoView) {
  auto entries = std::make_shared<std::vector<CalendarListItem>>();
  for (int i = 0; i < 60; ++i) {
    CalendarListItem item;
    item.date = RecordStamp::dayText(year_month_day{sys_days{today()} - days{i}});
    item.lines = {"Entry " + std::to_string(i), "second line"};
    entries->push_back(item);
  }
  CalendarListPage& list = showAgenda(entries).listPage();
  auto adjustment = list.scroller().get_vadjustment();
  const auto cardIndex = [&](const Gtk::Widget* widget) {
    for (int i : list.builtCards()) {
      if (list.cardAt(i) == widget) return i;
    }
    return -1;
  };
  const auto firstInView = [&] {
    for (int i : list.builtCards()) {
      if (list.topOf(i) >= adjustment->get_value()) return i;
    }
    return -1;
  };
  const int first = firstInView();
  ASSERT_GE(first, 0);
  test::focusWindow(window_);
  const_cast<Gtk::Widget*>(list.cardAt(first))->grab_focus();
  const double start = adjustment->get_value();
  for (int step = 1; step <= 16; ++step) {
    SCOPED_TRACE("Tab " + std::to_string(step));
    // Cards made on the last turn are laid out on the next frame, long before a person's
    // next key; Tab goes by the cards' places.
    ASSERT_TRUE(test::pumpUntil([&] {
      for (int i : list.builtCards()) {
        if (list.cardAt(i)->get_allocated_height() <= 1) return false;
      }
      return true;
    }));
    test::sendKey(window_, GDK_KEY_Tab);
    test::pumpPending();
    const int at = cardIndex(window_.get_focus());
    ASSERT_EQ(at, first + step) << "Tab did not go to the next card; value " << adjustment->get_value() << " page "
                                << adjustment->get_page_size() << " built " << list.builtCards().front() << ".."
                                << list.builtCards().back() << " focus "
                                << (window_.get_focus() ? window_.get_focus()->get_name().raw() : "none") << " top "
                                << list.topOf(first + step);
    EXPECT_GE(list.topOf(at), adjustment->get_value() - 1);
    EXPECT_LE(list.topOf(at + 1), adjustment->get_value() + adjustment->get_page_size() + 1)
        << "the card with the keyboard is below the shown part";
  }
  EXPECT_GT(adjustment->get_value(), start);
}

}  // namespace
}  // namespace moravin
