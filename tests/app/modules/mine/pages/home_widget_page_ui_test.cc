// The widget gallery and its style pages on real widgets over the real engine and
// services, in a window with the application's route table on a temporary home: the
// title bar per language, the guide sheet per language, a saved style reaching the
// gallery and an unsaved one not, grid settings reaching the month and week previews,
// and a run driven by real pointer clicks (xdotool). Screens of the gallery and the three
// style pages, light and dark, Chinese and English, go to <build>/screenshots/widgets.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/dialog/video_dialog.h"
#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "main/shell_style.h"
#include "modules/mine/pages/home_widget_page.h"
#include "modules/mine/pages/widget_setting_page.h"
#include "modules/mine/views/preview_grid_view.h"
#include "modules/mine/views/preview_today.h"
#include "modules/mine/views/widget_swatch_dot.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "routes/app_pages.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/child_process.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Opens the widget gallery and its style pages in a real window and checks what reaches the
// previews. SetUp builds the store, the services, the window with its navigator and the dialog
// host in that order, and TearDown takes them apart before the store is reset. Tests push a route
// with open(), find the page on top with top(), act on it directly or through click(), and compare
// styles and redraw counts. The widget search is depth first, tests the given widget before its
// children, and returns null if nothing of the type is there.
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

// Runs the loop for a fixed 200 ms, for draws and timers that offer no condition to wait for.
void settle() {
  test::pumpFor(std::chrono::milliseconds{200});
}

class HomeWidgetPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check() returns false without a display, where the plain init would end the
    // program. As GTK is then started through its C interface, gtkmm's own type tables have to be
    // set up separately.
    if (!gtk_init_check(nullptr, nullptr)) return;
    Gtk::Main::init_gtkmm_internals();
    display_ = true;
  }

  void SetUp() override {
    // Skipping leaves SetUp early, but TearDown still runs, so it tests display_ as well before
    // touching the null members.
    if (!display_) GTEST_SKIP() << "no display";
    std::string error;
    // Opened in the temporary home before the services below are set up, so they work on this
    // store.
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);
    Registry& r = Registry::instance();
    // The registry owns both services; config_ and calendar_ only point to them and are valid
    // until TearDown removes them.
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, nullptr, Orlenta::shared(), CalendarService::UserData{}), true);
    ASSERT_TRUE(calendar_->initCalendarService(&error)) << error;

    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(760, 900);
    window_->move(0, 0);
    window_->get_style_context()->add_class("moravin");
    overlay_ = Gtk::make_managed<Gtk::Overlay>();
    window_->add(*overlay_);
    // An empty root page comes first, so that going back from the gallery has somewhere to land.
    std::vector<RouteDef> routes{{"/", [] { return Gtk::make_managed<Gtk::Box>(); }, nullptr, RouteTransition::none}};
    for (RouteDef& route : AppPages::routes()) {
      // rfind() with start 0 finds a match only at the beginning, so it serves as a prefix test:
      // "/widgetcalendarset" is taken, while a route that merely contains "/widget" further on is
      // not.
      if (route.name == "/homewidget" || route.name.rfind("/widget", 0) == 0) routes.push_back(std::move(route));
    }
    // The navigator and the overlay are managed widgets: the window's widget tree destroys them,
    // so nav_ and overlay_ must not be used after window_ is reset.
    nav_ = Gtk::make_managed<Navigator>("root", std::move(routes));
    overlay_->add(*nav_);
    host_ = std::make_unique<DialogHost>(*overlay_);
    DialogHost::setRoot(host_.get());
    ToastUtil::init(overlay_);
    window_->show_all();
    ASSERT_TRUE(nav_->push("/"));
  }

  void TearDown() override {
    if (!display_) return;
    // Closes stacked dialogs one by one until closeTop() reports that none is left.
    while (host_->closeTop()) {
    }
    test::pumpPending();
    // The toast helper and the dialog root are global pointers into this window, so they are
    // cleared before the window and the host are destroyed.
    ToastUtil::init(nullptr);
    DialogHost::setRoot(nullptr);
    window_.reset();
    host_.reset();
    // Lets work queued by the destroyed widgets finish while the services still exist.
    test::pumpPending();
    // The calendar service was built on the config service, so it goes first.
    Registry::instance().remove<CalendarService>(true);
    Registry::instance().remove<CalendarConfigService>(true);
    // Language and theme are singletons that outlive the test, so they are put back for the next
    // one. The store is reset last, after these changes.
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    test::pumpPending();
    SharedPref::resetForTest();
  }

  // The page on top once its slide has finished.
  template <class Page>
  Page* open(const std::string& route) {
    EXPECT_TRUE(nav_->push(route));
    return top<Page>();
  }
  // Waits until the window is mapped and the slide is over, then looks for a Page under the
  // visible child. Null means that another page is on top, so tests use the result both to get a
  // page and to check which one is showing.
  template <class Page>
  Page* top() {
    EXPECT_TRUE(test::pumpUntil([&] { return window_->get_mapped() && !nav_->get_transition_running(); }));
    settle();
    Gtk::Widget* child = nav_->get_visible_child();
    return child ? findUnder<Page>(*child) : nullptr;
  }

  void snap(const std::string& name) {
    settle();
    const std::filesystem::path dir = std::filesystem::path(moravin::test::binaryDir()) / "screenshots" / "widgets";
    std::filesystem::create_directories(dir);
    // Forces outstanding redraws now, as the picture is read straight from the window and would
    // otherwise show the older content.
    window_->get_window()->process_updates(true);
    // A grab that yields no picture is passed over without failing the test.
    if (auto shot = Gdk::Pixbuf::create(window_->get_window(), 0, 0, window_->get_allocated_width(),
                                        window_->get_allocated_height())) {
      shot->save((dir / (name + ".png")).string(), "png");
    }
  }

  // A real pointer click in the middle of `widget`, through the X server.
  void click(Gtk::Widget& widget) {
    // The click goes to screen coordinates, so the window has to be raised or another one could
    // receive it.
    window_->present();
    settle();
    int x = 0;
    int y = 0;
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation a = widget.get_allocation();
    int wx = 0;
    int wy = 0;
    // A widget without a window of its own returns its parent's, and its allocation is relative to
    // that, so the offset must be added. With the origin at (0, 0) and a 200 by 50 widget at (20,
    // 100), the click lands on (120, 125). For a widget with its own window the origin already
    // includes the offset.
    if (!widget.get_has_window()) {
      wx = a.get_x();
      wy = a.get_y();
    }
    const std::string px = std::to_string(x + wx + a.get_width() / 2);
    const std::string py = std::to_string(y + wy + a.get_height() / 2);
    // --sync makes xdotool wait for the pointer to arrive before it clicks. A failed assertion
    // here leaves only this helper, and the test carries on.
    ASSERT_EQ(test::runChild({"xdotool", "mousemove", "--sync", px, py, "click", "1"}, {}, 20), 0);
    settle();
  }

  // Set once for the suite and read by each test; it stays false if GTK could not start.
  static inline bool display_ = false;
  test::TempHome home_;
  std::unique_ptr<ThemeCssBridge> css_;
  CalendarConfigService* config_ = nullptr;
  CalendarService* calendar_ = nullptr;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Overlay* overlay_ = nullptr;
  Navigator* nav_ = nullptr;
  std::unique_ptr<DialogHost> host_;
};

TEST_F(HomeWidgetPageTest, HowToAddOnlyInSimplifiedChineseAndTheGuideSheetPerLanguage) {
  struct Case {
    const char* language;
    bool howToAdd;
    const char* video;
  };
  const Case kCases[] = {{"zh_CN", true, "assets/videos_ios/ios_widget.mp4"},
                         {"zh_TW", false, "assets/videos_ios/ios_widget_cht.mp4"},
                         {"ko", false, "assets/videos_ios/ios_widget_kor.mp4"},
                         {"en", false, "assets/videos_ios/ios_widget_usa.mp4"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    // Switched before the page is opened, so that the page is built in this language.
    LanguageService::getInstance().updateLanguage(c.language);
    auto* page = open<HomeWidgetPage>("/homewidget");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->howToAdd() != nullptr, c.howToAdd);
    ASSERT_EQ(page->captions().size(), 9u);
    // The captions are addressed by position: 3 opens the guide sheet, and 0 further down asks to
    // add the month widget.
    page->captions()[3]->clicked();  // the first countdown caption
    test::pumpPending();
    // Searched from the overlay, because the sheet lies above the navigator and is not a child of
    // the page.
    auto* sheet = findUnder<VideoDialog>(*overlay_);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->assetPath(), c.video);
    // No guide video ships with the program: the sheet says why instead of staying blank.
    auto* text = findUnder<Gtk::Label>(*sheet);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), LanguageService::tr("widgetNoHost"));
    // The sheet is closed before the next caption is used, so nothing of it remains for the next
    // language's search.
    while (host_->closeTop()) {
    }
    page->captions()[0]->clicked();  // adding the month widget
    EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("widgetNoHost"));
    nav_->back();
    test::pumpPending();
  }
}

TEST_F(HomeWidgetPageTest, ASavedStyleShowsOnReturnAndAnUnsavedOneDoesNot) {
  auto* gallery = open<HomeWidgetPage>("/homewidget");
  ASSERT_NE(gallery, nullptr);
  // Kept as a copy, so the later comparison is against the style from before the visit and not
  // against the preview's current one.
  const WidgetStyle before = gallery->monthPreview()->style();

  gallery->openStylePage("/widgetcalendarset");
  auto* page = top<WidgetSettingPage>();
  ASSERT_NE(page, nullptr);
  // tapSwatch() counts from 0, so 3 is the fourth swatch with background FDB7B7.
  page->tapSwatch(3);
  nav_->back();  // the back button: nothing saved
  // The same page object must come back: the gallery stays alive beneath the style page, which
  // keeps the gallery pointer usable for the whole test.
  EXPECT_EQ(top<HomeWidgetPage>(), gallery);
  EXPECT_EQ(gallery->monthPreview()->style(), before);

  gallery->openStylePage("/widgetcalendarset");
  page = top<WidgetSettingPage>();
  ASSERT_NE(page, nullptr);
  page->tapSwatch(3);
  page->goToAdd();  // stores and stays
  EXPECT_EQ(top<WidgetSettingPage>(), page);
  nav_->back();
  ASSERT_EQ(top<HomeWidgetPage>(), gallery);
  EXPECT_EQ(gallery->monthPreview()->style().background, Color(0xFFFDB7B7)) << "the save of Go to add stays";
  EXPECT_EQ(gallery->monthPreview()->style().text, Color(0xFF5E2F2F));
  // The earlier visit without a save must not have caused a redraw either, as the count covers
  // both visits.
  EXPECT_EQ(gallery->redraws(), 1) << "four writes, one redraw";

  gallery->openStylePage("/widgettodayset");
  page = top<WidgetSettingPage>();
  ASSERT_NE(page, nullptr);
  // Index 10 is the eleventh swatch, with background B5D7FF.
  page->tapSwatch(10);
  page->save();
  ASSERT_EQ(top<HomeWidgetPage>(), gallery) << "Save closes the style page";
  EXPECT_EQ(gallery->todayPreview()->style().background, Color(0xFFB5D7FF));
}

TEST_F(HomeWidgetPageTest, GridSettingsReachTheMonthAndWeekPreviews) {
  auto* gallery = open<HomeWidgetPage>("/homewidget");
  ASSERT_NE(gallery, nullptr);
  // Taken as a baseline, since opening the page has already drawn the previews; the later checks
  // ask for more draws than this.
  const int monthDraws = gallery->monthPreview()->drawCount();
  const int weekDraws = gallery->weekPreview()->drawCount();
  ASSERT_GT(monthDraws, 0);

  // All four settings change without the loop running in between, so the gallery must merge them
  // into a single redraw.
  ASSERT_TRUE(config_->startDayOfWeek(ECalendarWeek::sunday));
  ASSERT_TRUE(config_->dipsMonth(EDispMonth::floating));
  ASSERT_TRUE(config_->maxRow(6));
  config_->showHoilday(false);
  settle();
  EXPECT_EQ(gallery->redraws(), 1);
  EXPECT_GT(gallery->monthPreview()->drawCount(), monthDraws);
  EXPECT_GT(gallery->weekPreview()->drawCount(), weekDraws);
  for (PreviewGridView* preview : {gallery->monthPreview(), gallery->weekPreview()}) {
    // Looks at the input of the last paint, not at the config, so the test fails if a setting is
    // stored but never drawn.
    const PreviewGridPainter::Input* drawn = preview->lastDrawn();
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn->page, nullptr);
    EXPECT_EQ(drawn->page->rowCount, 6);
    EXPECT_FALSE(drawn->showHoliday);
    ASSERT_FALSE(drawn->weekNames.empty());
    EXPECT_EQ(drawn->weekNames.front(), CalendarStringHelper::getWeekName(0));
    EXPECT_EQ(drawn->weekNames.front(), LanguageService::tr("calFullWeek7")) << "Sunday first";
  }
}

TEST_F(HomeWidgetPageTest, PointerRunSavesSwatchFourAndTheGalleryShowsIt) {
  auto* gallery = open<HomeWidgetPage>("/homewidget");
  ASSERT_NE(gallery, nullptr);
  // A real click reaches the page through the X server: each answer is waited for, as a
  // loaded machine may deliver it well after the pointer moved.
  click(*gallery->monthPreview());
  // Checks the page type repeatedly, since until the click has arrived the gallery is still on top
  // and top() gives null.
  ASSERT_TRUE(test::pumpUntil([&] { return top<WidgetSettingPage>() != nullptr; }))
      << "a click on the month preview opens its style page";
  auto* page = top<WidgetSettingPage>();
  ASSERT_EQ(page->swatchDots().size(), 13u);
  click(*page->swatchDots()[3]);
  // The ring is read from the dot widget itself, so this covers the way from the pointer through
  // the page's state back to the display.
  EXPECT_TRUE(test::pumpUntil([&] { return page->swatchDots()[3]->ringed(); }));
  ASSERT_NE(page->saveButton(), nullptr);
  click(*page->saveButton());
  ASSERT_TRUE(test::pumpUntil([&] { return top<HomeWidgetPage>() == gallery; }));
  EXPECT_EQ(gallery->monthPreview()->style().background, Color(0xFFFDB7B7));
  // The preview shows the background, while this reads the primary colour back from the config, so
  // both ends of the save are checked.
  EXPECT_EQ(config_->widgetCalendarPrimaryColor(), Color(0xFF5E2F2F));
  snap("gallery_saved_en_light");
}

TEST_F(HomeWidgetPageTest, Screens) {
  for (const char* theme : {"light", "dark"}) {
    for (const char* language : {"zh_CN", "en"}) {
      // Theme and language are set while the blank root page is on top, so the gallery opened next
      // is built with both.
      ThemeService::getInstance().changeTheme(std::string(theme) == "dark" ? EThemeMode::dark : EThemeMode::light);
      LanguageService::getInstance().updateLanguage(language);
      settle();
      const std::string suffix = std::string("_") + language + "_" + theme;
      auto* gallery = open<HomeWidgetPage>("/homewidget");
      ASSERT_NE(gallery, nullptr);
      snap("gallery" + suffix);
      auto* scroll = findUnder<Gtk::ScrolledWindow>(*gallery);
      ASSERT_NE(scroll, nullptr);
      const auto v = scroll->get_vadjustment();
      // The largest scroll position is the content height minus the visible height: 1500 of
      // content in a view of 900 ends at 600.
      v->set_value(v->get_upper() - v->get_page_size());
      snap("gallery_countdowns" + suffix);
      for (const char* route : {"/widgetcalendarset", "/widgetweekset", "/widgettodayset"}) {
        auto* page = open<WidgetSettingPage>(route);
        ASSERT_NE(page, nullptr);
        // Selects the fifth swatch for the picture only. The page is left without saving, so later
        // pictures still show the unsaved default style.
        page->tapSwatch(4);
        // Skips the leading slash, which would otherwise make the name an absolute path:
        // "/widgetweekset" gives "widgetweekset_en_dark".
        snap(std::string(route + 1) + suffix);
        nav_->back();
        test::pumpPending();
      }
      // Leaves the gallery as well, so the next combination opens a new one from the root page.
      nav_->back();
      test::pumpPending();
    }
  }
}

}  // namespace
}  // namespace moravin
