// The month grid on real widgets over the real engine and record boxes: pages in both
// display modes, both first weekdays, with and without break-day columns, in light and
// dark, in Chinese, Korean and English, for a seeded store with lines, events, holidays
// and festivals. Every variant is also written as a PNG into MORAVIN_SCREENSHOT_DIR (or
// <build>/screenshots/grid) for a look; the assertions check what the eye would.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/dialog/dialog_util.h"
#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "main/shell_style.h"
#include "components/common/zq_window_caption.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/home/pages/home_page.h"
#include "modules/home/views/calendar_grid_page.h"
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_account.h"
#include "support/keys.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/model/e_cell_type.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/frames.h"
#include "support/input.h"
#include "support/local_account.h"
#include "support/main_loop.h"
#include "support/screenshot_dir.h"
#include "support/temp_home.h"
#include "support/window_test.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time_extensions.h"
#include "utils/date_util/workday_tables.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using test::clickAt;
using test::LocalAccount;

std::filesystem::path screenshotDir() { return test::screenshotDir("grid"); }

// Lets layout and drawing settle: a resize asked for during a load runs on a later frame.
void settle() {
  test::pumpFor(std::chrono::milliseconds{150});
}

// The widget as drawn now, on an image surface the caller destroys. The window's next
// frame runs first: a change just made (a theme flip) leaves a layout pending, which a
// loaded machine may not have run yet, and a widget waiting for its allocation draws
// nothing.
cairo_surface_t* drawn(Gtk::Widget& widget) {
  if (auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel())) test::drawNextFrame(*window);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widget.get_allocated_width(), widget.get_allocated_height());
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget.gobj(), cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

// The widget as it is on screen, drawn into a PNG.
void capture(Gtk::Widget& widget, const std::string& name) {
  settle();
  cairo_surface_t* surface = drawn(widget);
  const std::string file = (screenshotDir() / (name + ".png")).string();
  EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
  cairo_surface_destroy(surface);
}

// The mean brightness (0..255) of the widget as drawn now.
double meanLuminance(Gtk::Widget& widget) {
  cairo_surface_t* surface = drawn(widget);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  double sum = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
    }
  }
  cairo_surface_destroy(surface);
  return w > 0 && h > 0 ? sum / (static_cast<double>(w) * h) : 0;
}

// The first widget of type T under `widget`, depth first.
template <class T>
T* findUnder(Gtk::Widget& widget) {
  if (auto* hit = dynamic_cast<T*>(&widget)) return hit;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (T* found = findUnder<T>(*child)) return found;
    }
  }
  return nullptr;
}

// ctest runs the suite on a fixed day (MORAVIN_TEST_FIXED_DAY, the wall clock faked by
// libfaketime), so the seeded days, holidays and drawn pages are the same every run.
DateTime today() { return Clock::system().now(); }

std::string dayKey(const DateTime& d) { return fmt::format("{:04d}-{:02d}-{:02d}", d.year(), d.month(), d.day()); }

DateTime dayOfMonth(int day) { return DateTime::local(today().year(), today().month(), day); }

// The grid draws the engine's today, which follows the real clock. The seeded days are
// chosen around it so that none of them is today: a fixed day of the month moves to the
// next free one (the fixture's days all exist in every month).
int seededDay(int wanted) {
  int day = wanted;
  while (day == today().day() || day == 0) day = day % 28 + 1;
  return day;
}

class GridScreens : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    const char* fixedDay = std::getenv("MORAVIN_TEST_FIXED_DAY");
    ASSERT_NE(fixedDay, nullptr) << "run through ctest, which fixes the day";
    ASSERT_EQ(dayKey(today()), fixedDay) << "the wall clock is not the fixed day";
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);

    holidays_ = std::make_shared<WorkdayTables>();
    holidays_->setHolidayType(dayKey(dayOfMonth(seededDay(1))), 1);
    holidays_->setHolidayType(dayKey(dayOfMonth(seededDay(2))), 1);
    holidays_->setHolidayType(dayKey(dayOfMonth(seededDay(6))), 2);
    CalendarEventHelper::setWorkdaySource(holidays_);

    Registry& r = Registry::instance();
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    items_ = &r.put<CalendarDataService>(std::make_unique<CalendarDataService>(
                                             *HiveDb::itemTable(), account_, StoredCalendarDataContext::shared(),
                                             Clock::system()),
                                         true);
    events_ = &r.put<CalendarEventService>(std::make_unique<CalendarEventService>(
                                               *HiveDb::eventTable(), account_, StoredCalendarDataContext::shared(),
                                               Clock::system()),
                                           true);
    CalendarService::UserData userData;
    userData.init = [this] {
      items_->initCalendarDataService();
      events_->initCalendarEventService();
    };
    const auto holidayType = [tables = holidays_](std::string_view date, std::string_view) {
      return tables->holidayType(date).value_or(0);
    };
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, holidayType, Orlenta::shared(), userData), true);
    seed();

    openWindow(1280, 800);
    window_.get_style_context()->add_class("moravin");  // the page background of the theme
  }

  void TearDown() override {
    if (!display_) return;
    WindowTest::TearDown();
    ZIDeviviraEditorEntry::setFactory(nullptr);
    Registry::instance().remove<CalendarService>(true);
    Registry::instance().remove<CalendarEventService>(true);
    Registry::instance().remove<CalendarDataService>(true);
    Registry::instance().remove<CalendarConfigService>(true);
    CalendarEventHelper::setWorkdaySource(nullptr);
    HiveDb::close();
    SharedPref::resetForTest();
  }

  // Lines of every kind on a few days, events of every kind, a coloured day.
  void seed() {
    const auto item = [&](int day, const std::string& content, const std::string& bg = "") {
      auto it = items_->getItemByDate(dayKey(dayOfMonth(day == today().day() ? day : seededDay(day))));
      it->it_content = content;
      if (!bg.empty()) it->it_bgcolor = bg;
      items_->updateAndSaveItem(it);
    };
    const int t = today().day();
    item(t, "[id:1214090000001]写周报\n<font color=\"#E53935\">[id:1214090000002]交房租</font>\n[+][id:1214090000003]买牛奶");
    item(3, "Plan the <b>offsite</b> & book rooms\n[delay:2026-12-01][id:1203090000001]体检预约", "A0E8FF");
    item(9, "一行\n\n第三行很长很长的一段文字用来看换行是否正确显示在格子里面\n");
    item(17, "<font color=\"#43A047\">[id:1217090000001]健身 45 分钟</font>", "FFD8C0");
    item(24, "平安夜聚餐\n礼物");
    const auto event = [&](int wanted, const std::string& content, int type, const std::string& rule,
                           const std::string& info = "") {
      const int day = wanted == today().day() ? wanted : seededDay(wanted);
      events_->createNewEvent(false, content, type, info, R"({"RRULE":)" + rule + "}", type == 2 ? R"({"h":9,"m":0})" : "",
                              dayOfMonth(day), false);
    };
    event(t, "项目评审", 1, R"({"FREQ":"DAILY","COUNT":1})");
    const auto weekly = [](int wanted) {
      static const char* kCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
      const int day = wanted == today().day() ? wanted : seededDay(wanted);
      return fmt::format(R"({{"FREQ":"WEEKLY","BYWEEK":"{}"}})", kCodes[dayOfMonth(day).weekday() - 1]);
    };
    event(t, "<font color=\"#1E88E5\">站会</font>", 2, weekly(t));
    event(4, "Dentist", 2, R"({"FREQ":"DAILY","COUNT":1})");
    event(28, "年终考试", 3, R"({"FREQ":"DAILY","COUNT":1})");
    // Longer than a cell: ends in an ellipsis where its lines are limited.
    event(12, "Weekly team meeting with the design group", 1, R"({"FREQ":"DAILY","COUNT":1})");
    // Completed on one occurrence only: struck through on that date alone.
    event(8, "Weekly review", 1, weekly(8), fmt::format(R"({{"CMPEDATE":"{}"}})",
                                                                     dayKey(dayOfMonth(seededDay(15))).erase(4, 1).erase(6, 1)));
  }

  struct Variant {
    const char* name;
    const char* language;  // interface language key
    bool dark;
    EDispMonth dispMonth;
    ECalendarWeek start;
    bool showBreakDays;
    bool fullDisplay = false;
    bool showIndex = false;
  };

  // Applies a variant and shows today's page in the window.
  ZIDeviviraPage& show(const Variant& v) {
    LanguageService::getInstance().updateLanguage(v.language);
    ThemeService::getInstance().changeTheme(v.dark ? EThemeMode::dark : EThemeMode::light);
    css_->apply();
    config_->maxRow(5);
    config_->dipsMonth(v.dispMonth);
    config_->startDayOfWeek(v.start);
    config_->showBreakDayOfWeek(v.showBreakDays);
    config_->cellFullDisplay(v.fullDisplay);
    config_->cellShowIndex(v.showIndex);
    std::string error;
    const bool started = calendar_->initCalendarService(&error);
    EXPECT_TRUE(started) << error;
    if (page_) overlay_.remove();
    page_ = Gtk::make_managed<ZIDeviviraPage>(0);
    page_->get_style_context()->add_class("page");
    overlay_.add(*page_);
    window_.show_all();
    // Without an engine no page comes; do not wait for it.
    if (started) {
      EXPECT_TRUE(test::pumpUntil([&] { return page_->grid() && page_->grid()->rows() > 0 && page_->grid()->height() > 0; }));
    }
    test::pumpPending();
    return *page_;
  }

  test::TempHome home_;
  LocalAccount account_;
  std::shared_ptr<WorkdayTables> holidays_;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  CalendarService* calendar_ = nullptr;
  std::unique_ptr<ThemeCssBridge> css_;
  ZIDeviviraPage* page_ = nullptr;
};

TEST_F(GridScreens, VariantsLayOutAndCapture) {
  const Variant kVariants[] = {
      {"chs_light_entire_monday", "zh_CN", false, EDispMonth::entire, ECalendarWeek::monday, true},
      {"chs_dark_entire_monday", "zh_CN", true, EDispMonth::entire, ECalendarWeek::monday, true},
      {"chs_light_floating_sunday", "zh_CN", false, EDispMonth::floating, ECalendarWeek::sunday, true},
      {"chs_light_entire_no_break_days", "zh_CN", false, EDispMonth::entire, ECalendarWeek::monday, false},
      {"kor_light_entire_sunday", "ko", false, EDispMonth::entire, ECalendarWeek::sunday, true},
      {"kor_dark_floating_monday", "ko", true, EDispMonth::floating, ECalendarWeek::monday, true},
      {"usa_light_entire_sunday", "en", false, EDispMonth::entire, ECalendarWeek::sunday, true},
      {"usa_dark_floating_no_break_days", "en", true, EDispMonth::floating, ECalendarWeek::monday, false},
      {"chs_light_full_display_numbered", "zh_CN", false, EDispMonth::entire, ECalendarWeek::monday, true, true,
       true},
  };
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    ZIDeviviraPage& page = show(v);
    const ZIDeviviraGrid* grid = page.grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), v.showBreakDays ? 7 : 5);
    // The whole month: as many weeks as it touches from the first weekday on; floating: 5.
    const int lead = (dayOfMonth(1).weekday() - (v.start == ECalendarWeek::monday ? 1 : 7) + 7) % 7;
    const int weeks = (lead + DateTimeExtensions::lastDayOfMonth(today()).day() + 6) / 7;
    EXPECT_EQ(grid->rows(), v.dispMonth == EDispMonth::floating ? 5 : weeks);
    // Rows share the page when their content fits, else keep their natural heights.
    const double available = page.table().get_parent()->get_allocated_height();
    if (!v.fullDisplay) {
      EXPECT_LE(grid->height(), available + 1);
    }
    capture(window_, v.name);
  }
}

// The engine reads the clock on its own: its today must be the fixed day too.
TEST_F(GridScreens, TheEngineDrawsTheFixedDayAsToday) {
  ZIDeviviraPage& page = show({"today", "zh_CN", false, EDispMonth::entire, ECalendarWeek::monday, true});
  const ZIDeviviraGrid& grid = *page.grid();
  std::vector<std::string> todays;
  for (int r = 0; r < grid.rows(); ++r) {
    for (int c = 0; c < grid.columns(); ++c) {
      const ZIDeviviraCell* cell = grid.cell(r, c);
      if (cell == nullptr) continue;
      const int type = cell->cellType();
      if (type == static_cast<int>(ECellType::normalToday) || type == static_cast<int>(ECellType::breakDayToday)) {
        todays.push_back(cell->dateKey());
      }
    }
  }
  EXPECT_EQ(todays, std::vector<std::string>{dayKey(today())});
}

TEST_F(GridScreens, TapOpensTheEditorCardOverTheCell) {
  std::vector<std::string> opened;
  int saved = 0;
  ZIDeviviraEditorEntry::setFactory([&](const std::string& date) {
    opened.push_back(date);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(date), false, false);
    return ZIDeviviraEditorEntry::Editor{box, [&] {
                                           ++saved;
                                           return true;
                                         }};
  });
  ZIDeviviraPage& page = show({"card", "zh_CN", false, EDispMonth::entire, ECalendarWeek::monday, true});
  const ZIDeviviraGrid& grid = *page.grid();
  const int lastRow = grid.rows() - 1;

  // A real click on the bottom-right cell: the card flips left and up to line up with it.
  const double width = page.table().get_allocated_width();
  double top = 0;
  for (int r = 0; r < lastRow; ++r) top += grid.rowHeight(r);
  clickAt(page.table(), width - 5, top + 5);
  test::pumpPending();
  ASSERT_EQ(host_->count(), 1u);
  ASSERT_EQ(opened.size(), 1u);
  auto* barrier = dynamic_cast<Gtk::Bin*>(host_->topLayer());
  ASSERT_NE(barrier, nullptr);
  auto* fixed = dynamic_cast<Gtk::Fixed*>(barrier->get_child());
  ASSERT_NE(fixed, nullptr);
  std::vector<Gtk::Widget*> cards = fixed->get_children();
  ASSERT_EQ(cards.size(), 1u);
  int cardX = 0;
  int cardY = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed->gobj()), cards[0]->gobj(), "x", &cardX, "y", &cardY, nullptr);
  int cellX = 0;
  int cellY = 0;
  page.table().translate_coordinates(window_, static_cast<int>(width), static_cast<int>(top), cellX, cellY);
  EXPECT_NEAR(cardX, cellX - 400, 1) << "the card's right edge meets the cell's right edge";
  const int windowHeight = window_.get_allocated_height();
  const double cellBottom = cellY + grid.rowHeight(lastRow);
  EXPECT_NEAR(cardY, cellBottom >= windowHeight ? windowHeight - 400 : cellBottom - 400, 1);
  test::pumpPending();
  capture(window_, "chs_light_editor_card");

  // A tap outside saves the editor, then the card closes.
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.button = 1;
  release->button.window = GDK_WINDOW(g_object_ref(barrier->get_window()->gobj()));
  barrier->event(release);
  gdk_event_free(release);
  test::pumpPending();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(host_->count(), 0u);

  // The top-left cell has room: the card opens at its corner.
  EXPECT_TRUE(page.openCell(0, 0));
  test::pumpPending();
  ASSERT_EQ(host_->count(), 1u);
  barrier = dynamic_cast<Gtk::Bin*>(host_->topLayer());
  fixed = dynamic_cast<Gtk::Fixed*>(barrier->get_child());
  cards = fixed->get_children();
  gtk_container_child_get(GTK_CONTAINER(fixed->gobj()), cards[0]->gobj(), "x", &cardX, "y", &cardY, nullptr);
  page.table().translate_coordinates(window_, 0, 0, cellX, cellY);
  EXPECT_EQ(cardX, cellX);
  EXPECT_EQ(cardY, cellY);
  DialogUtil::closeTop();
  test::pumpPending();
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(GridScreens, HiddenMonthIntervalIgnoresTaps) {
  config_->hideMonthInterval(true);
  // The week starts on a day that is not the first of the month, so that the first row
  // begins with days of the month before.
  const bool mondayFirst = dayOfMonth(1).weekday() != 1;
  ZIDeviviraPage& page = show({"hidden", "zh_CN", false, EDispMonth::entire,
                               mondayFirst ? ECalendarWeek::monday : ECalendarWeek::sunday, true});
  // The first of the month is in row 0; the cells before it belong to the previous month.
  const int firstColumn = (dayOfMonth(1).weekday() - (mondayFirst ? 1 : 7) + 7) % 7;
  ASSERT_GT(firstColumn, 0);
  EXPECT_FALSE(page.openCell(0, 0));
  EXPECT_EQ(host_->count(), 0u);
  EXPECT_TRUE(page.openCell(0, firstColumn));
  capture(window_, "chs_light_hidden_month_interval");
  DialogUtil::closeTop();
  test::pumpPending();
}

TEST_F(GridScreens, ListDayCards) {
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  css_->apply();
  LanguageService::getInstance().updateLanguage("zh_CN");
  std::string error;
  ASSERT_TRUE(calendar_->initCalendarService(&error)) << error;
  std::vector<int> taps;
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  const auto add = [&](const DateTime& date, std::optional<Color> bg, std::vector<std::string> lines) {
    ZIDeviviraListItem::Item item{dayKey(date), bg, std::move(lines), events_->getEventsByDate(date.ymd())};
    const int index = static_cast<int>(list->get_children().size());
    list->pack_start(*Gtk::make_managed<ZIDeviviraListItem>(item, [&taps, index] { taps.push_back(index); },
                                                            Clock::system()),
                     false, false);
  };
  const DateTime other = dayOfMonth(seededDay(25));
  add(today(), std::nullopt, {"写周报", "<font color=\"#E53935\">交房租</font>", "[+]买牛奶"});
  add(other, Color(0xFFFFC0C0), {"A very long line that wraps onto a second line and then is cut after it, "
                                 "because entries take at most two lines without full display"});
  add(dayOfMonth(seededDay(28)), std::nullopt, {});
  overlay_.add(*list);
  window_.set_default_size(720, 800);
  window_.show_all();
  ASSERT_TRUE(test::pumpUntil([&] { return list->get_allocated_height() > 100; }));
  test::pumpPending();
  capture(window_, "chs_light_list_day");
  auto children = list->get_children();
  ASSERT_EQ(children.size(), 3u);
  // Each card is its own tap target.
  clickAt(*children[1], 50, 30);
  clickAt(*children[2], 50, 20);
  EXPECT_EQ(taps, (std::vector<int>{1, 2}));
  // And for the keyboard: Tab walks the cards, Enter and Space tap the one it is on.
  test::focusWindow(window_);
  for (int i = 0; i < 10 && window_.get_focus() != children[0]; ++i) test::sendKey(window_, GDK_KEY_Tab);
  ASSERT_EQ(window_.get_focus(), children[0]) << "Tab never reached the first card";
  test::sendKey(window_, GDK_KEY_Tab);
  ASSERT_EQ(window_.get_focus(), children[1]);
  for (guint press : {GDK_KEY_Return, GDK_KEY_space, GDK_KEY_KP_Enter, GDK_KEY_KP_Space}) {
    test::sendKey(window_, press);
  }
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 1, 1, 1, 1}));
  capture(window_, "chs_light_list_day_keyboard");

  // Today's card carries the star, the word for today and the strip: its title row is
  // taller than the same card's on another day, at the same width.
  EXPECT_TRUE(ZIDeviviraListItem::titleOf(dayKey(today()), Clock::system()).today);
  EXPECT_FALSE(ZIDeviviraListItem::titleOf(dayKey(other), Clock::system()).today);
  const ZIDeviviraListItem::Item same{dayKey(today()), std::nullopt, {"写周报"}, {}};
  const GridSettings settings = GridSettings::read();
  const ZIDeviviraListItem asToday(same, nullptr, ZIDeviviraListItem::Title{"12月14日", true}, settings);
  const ZIDeviviraListItem asOther(same, nullptr, ZIDeviviraListItem::Title{"12月14日", false}, settings);
  EXPECT_GT(asToday.heightFor(600), asOther.heightFor(600));
}

TEST_F(GridScreens, ADesktopSchemeFlipReachesABuiltHomeTab) {
  ThemeService& theme = ThemeService::getInstance();
  bool desktopDark = false;
  theme.setFallbackDarkProvider([&desktopDark] { return desktopDark; });
  const auto settleTheme = [&] { ASSERT_TRUE(test::pumpUntil([&] { return !theme.rebuildPending(); })); };
  theme.changeTheme(EThemeMode::system);
  settleTheme();
  LanguageService::getInstance().updateLanguage("zh_CN");
  std::string error;
  ASSERT_TRUE(calendar_->initCalendarService(&error)) << error;
  auto* tab = Gtk::make_managed<HomePage>();
  overlay_.add(*tab);
  window_.show_all();
  const auto grid = [tab]() -> const ZIDeviviraGrid* {
    const ZIDeviviraPage* shown = tab->gridPage().shownPage();
    return shown ? shown->grid() : nullptr;
  };
  ASSERT_TRUE(test::pumpUntil([&] { return grid() && grid()->rows() > 0; }));
  double luminance[3] = {};
  const bool steps[3] = {false, true, false};
  for (int i = 0; i < 3; ++i) {
    const bool dark = steps[i];
    SCOPED_TRACE(dark ? "dark" : "light");
    if (i > 0) {
      desktopDark = dark;
      theme.onPlatformBrightnessChanged();  // what the desktop's signal does
      settleTheme();
      ASSERT_TRUE(test::pumpUntil([&] { return grid() && grid()->settings().palette.dark == dark; }));
    }
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(grid()->settings().calendarTextColor, ZQColors::resolve("textCalendar", dark, 1))
        << "the day numbers' colour";
    WindowButtons* buttons = findUnder<WindowButtons>(*tab);
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->caption().brightness(), dark ? Brightness::dark : Brightness::light);
    settle();
    luminance[i] = meanLuminance(window_);  // the page over the window's background
    capture(window_, std::string("theme_flip_") + std::to_string(i) + (dark ? "_dark" : "_light"));
  }
  EXPECT_LT(luminance[1], luminance[0] - 80) << "the dark grid is drawn dark";
  EXPECT_NEAR(luminance[2], luminance[0], 2) << "back in light the grid looks as before";
  theme.setFallbackDarkProvider(nullptr);
  theme.changeTheme(EThemeMode::light);
  settleTheme();
  overlay_.remove();
  Registry::instance().remove<HomeController>(true);
}

}  // namespace
}  // namespace moravin
