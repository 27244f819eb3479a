// The main window shell on real widgets: the tints of the side bar's pictures, the side
// bar by keyboard and the look at the day when the application comes back to the front.
#include "modules/main/pages/main_page.h"

#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "modules/main/bindings/main_binding.h"
#include "modules/main/controllers/main_controller.h"
#include "main/shell_style.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "support/find_named.h"
#include "support/frames.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/screenshot_dir.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/day_clock.h"
#include "utils/platform/window_manager.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono_literals;

TEST(MainPageTint, SideBarPictures) {
  struct Case {
    bool selected;
    bool dark;
    const char* tint;
  };
  const Case cases[] = {
      {true, false, "primary"},   // the selected tab, either mode
      {true, true, "primary"},
      {false, true, "iconBorderGray"},  // other tabs and the two buttons in dark mode
      {false, false, nullptr},    // untinted in light mode
  };
  for (const Case& c : cases) {
    const char* tint = MainPage::sideBarTint(c.selected, c.dark);
    EXPECT_EQ(tint == nullptr ? std::string("none") : std::string(tint),
              c.tint == nullptr ? std::string("none") : std::string(c.tint))
        << "selected " << c.selected << " dark " << c.dark;
  }
}

class MainPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
  }
  static void TearDownTestSuite() { ZQImages::setAssetRoot({}); }

  // The shell navigator with the main page as its only route, in `window`.
  static Navigator* addShell(Gtk::Window& window) {
    auto* nav = Gtk::make_managed<Navigator>(
        "shell", std::vector<RouteDef>{{"/", [] { return Gtk::make_managed<MainPage>(); },
                                        &MainBinding::dependencies, RouteTransition::none}});
    window.add(*nav);
    return nav;
  }
  // The shell in `window` with its main page pushed; the page's controller (null on failure).
  static MainController* startShell(Gtk::Window& window, Navigator*& nav) {
    nav = addShell(window);
    if (!nav->push("/")) return nullptr;
    test::pumpPending();
    return Registry::instance().find<MainController>();
  }
};

// Coming back to the front makes the day clock look at once (its own next look may be a
// minute away), so a day is told once however it is noticed.
TEST_F(MainPageTest, ComingBackToTheFrontLooksAtTheDay) {
  FixedClock wall{DateTime::local(2026, 3, 10, 23, 59, 30)};
  std::int64_t monotonic = 0;
  DayClock& day = Registry::instance().put(std::make_unique<DayClock>(wall, [&monotonic] { return monotonic; }));
  int newDays = 0;
  sigc::connection counted = day.signalDayChanged().connect([&newDays] { ++newDays; });
  auto page = std::make_unique<MainPage>();

  page->onResumed();
  EXPECT_EQ(newDays, 0) << "the same day tells nothing";
  // Back at the front after a suspend into a later day.
  wall.set(DateTime::local(2026, 3, 13, 7, 30));
  page->onResumed();
  EXPECT_EQ(newDays, 1);
  page->onResumed();
  EXPECT_EQ(newDays, 1) << "told once";
  counted.disconnect();
  page.reset();
  Registry::instance().remove<DayClock>(true);
}

// Sign-out and sign-in cycles: a main page taken off the stack stops reacting to the
// window, and re-entering "/" while it shows leaves the fresh page a live controller.
TEST_F(MainPageTest, MainPagesOffTheStackAreGoneWithTheirController) {
  int opened = 0;
  MainController::hooks().openWs = [&opened] { ++opened; };
  Gtk::Window window;
  auto* nav = Gtk::make_managed<Navigator>(
      "shell", std::vector<RouteDef>{{"/", [] { return Gtk::make_managed<MainPage>(); }, &MainBinding::dependencies,
                                      RouteTransition::none},
                                     {"/login", nullptr, nullptr, RouteTransition::slide}});
  window.add(*nav);
  ASSERT_TRUE(nav->push("/"));
  ASSERT_TRUE(nav->replace("/"));  // the shell rebuilt in place
  test::pumpPending();
  MainController* controller = Registry::instance().find<MainController>();
  ASSERT_NE(controller, nullptr);
  controller->setPageIndex(2);  // what a tab tap on the fresh page does
  WindowManager::instance().dispatch("focus");
  EXPECT_EQ(opened, 1) << "only the page on the stack hears the window";

  ASSERT_TRUE(nav->offAll("/login"));  // signed out
  test::pumpPending();
  EXPECT_FALSE(Registry::instance().isRegistered<MainController>());
  opened = 0;
  WindowManager::instance().dispatch("focus");
  EXPECT_EQ(opened, 0) << "no main page is left listening";
  MainController::hooks() = {};
}

// Every widget under `widget`, itself included.
void collectWidgets(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectWidgets(*child, out);
  }
}

void forget(gpointer set, GObject* gone) { static_cast<std::set<GObject*>*>(set)->erase(gone); }

// Switching tabs rebuilds the side bar from a tap on one of its buttons: whatever
// the page no longer shows is freed, nothing lives on outside the page.
// The stored tab shows at start even when another tab's page showed itself while built.
TEST_F(MainPageTest, StartsOnTheControllersTab) {
  MainPage::setTabFactory([](int index) -> Gtk::Widget* {
    auto* label = Gtk::make_managed<Gtk::Label>("tab " + std::to_string(index));
    if (index == 2) label->show();  // as a tab page that calls show_all in its constructor
    return label;
  });
  Gtk::Window window;
  Navigator* nav = nullptr;
  MainController* controller = startShell(window, nav);
  ASSERT_NE(controller, nullptr);
  std::vector<Gtk::Widget*> widgets;
  collectWidgets(*nav->get_visible_child(), widgets);
  std::vector<Gtk::Stack*> stacks;
  for (Gtk::Widget* w : widgets) {
    if (auto* stack = dynamic_cast<Gtk::Stack*>(w)) stacks.push_back(stack);
  }
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks[0]->get_visible_child_name(), "tab" + std::to_string(controller->pageIndex()));
  MainPage::setTabFactory(nullptr);
}

// A start makes the page of the tab it shows alone; another tab's page is made when that
// tab first shows, once, and shows whole.
TEST_F(MainPageTest, ATabsPageIsMadeWhenTheTabFirstShows) {
  std::vector<int> made;
  MainPage::setTabFactory([&made](int index) -> Gtk::Widget* {
    made.push_back(index);
    auto* page = Gtk::make_managed<Gtk::Box>();
    page->pack_start(*Gtk::make_managed<Gtk::Label>("tab " + std::to_string(index)));
    return page;
  });
  Gtk::Window window;
  Navigator* nav = nullptr;
  MainController* controller = startShell(window, nav);
  ASSERT_NE(controller, nullptr);
  const int first = controller->pageIndex();
  EXPECT_EQ(made, std::vector<int>{first});
  const int other = (first + 2) % MainController::kTabCount;
  controller->setPageIndex(other);
  test::pumpPending();
  controller->setPageIndex(first);
  controller->setPageIndex(other);
  test::pumpPending();
  EXPECT_EQ(made, (std::vector<int>{first, other}));
  std::vector<Gtk::Widget*> widgets;
  collectWidgets(*nav->get_visible_child(), widgets);
  const std::string shown = "tab " + std::to_string(other);
  const bool labelShown = std::any_of(widgets.begin(), widgets.end(), [&](Gtk::Widget* w) {
    auto* label = dynamic_cast<Gtk::Label*>(w);
    return label != nullptr && label->get_text() == shown && label->get_visible();
  });
  EXPECT_TRUE(labelShown) << "the page made later shows whole";
  MainPage::setTabFactory(nullptr);
}

TEST_F(MainPageTest, TabSwitchesLeaveNoWidgetBehind) {
  Gtk::Window window;
  Navigator* nav = nullptr;
  MainController* controller = startShell(window, nav);
  ASSERT_NE(controller, nullptr);
  Gtk::Widget* page = nav->get_visible_child();
  ASSERT_NE(page, nullptr);

  std::vector<Gtk::Widget*> before;
  collectWidgets(*page, before);
  std::set<GObject*> alive;
  for (Gtk::Widget* w : before) {
    alive.insert(G_OBJECT(w->gobj()));
    g_object_weak_ref(G_OBJECT(w->gobj()), &forget, &alive);
  }
  for (const int tab : {1, 2, 0}) controller->setPageIndex(tab);
  test::pumpPending();

  std::vector<Gtk::Widget*> after;
  collectWidgets(*page, after);
  std::set<GObject*> shown;
  for (Gtk::Widget* w : after) shown.insert(G_OBJECT(w->gobj()));
  int leftBehind = 0;
  for (GObject* object : alive) leftBehind += shown.count(object) == 0 ? 1 : 0;
  EXPECT_EQ(leftBehind, 0) << "widgets taken out of the page still alive";
  EXPECT_LT(alive.size(), before.size()) << "the side bar was rebuilt";
  for (GObject* object : alive) {
    g_object_weak_unref(object, &forget, &alive);
  }
}


// A side-bar rebuild (a tab switch, the grid/list switch, a new day) leaves the window as
// large as it was: the old side bar waiting to be freed takes no room meanwhile. The window
// is lower than two side bars, so for one frame the two asked for more than it has, and
// the window grew and stayed grown.
TEST_F(MainPageTest, SideBarRebuildsKeepTheWindowsSize) {
  Gtk::Window window;
  Navigator* nav = addShell(window);
  ASSERT_TRUE(nav->push("/"));
  window.show_all();
  ASSERT_TRUE(test::pumpUntil([&] { return window.get_mapped() && window.get_allocated_height() > 1; }));
  int minimum = 0;
  int natural = 0;
  nav->get_preferred_height(minimum, natural);
  ASSERT_GT(minimum, 100);
  const int height = minimum + minimum / 2;  // room for one side bar, not for two
  window.resize(800, height);
  const bool sized = test::pumpUntil([&] { return window.get_allocated_height() == height; });
  ASSERT_TRUE(sized) << "asked " << height << ", allocated " << window.get_allocated_height();
  MainController* controller = Registry::instance().find<MainController>();
  ASSERT_NE(controller, nullptr);
  // Switched from a frame's update, as the end of the pager's slide does: the frame's
  // layout then follows before any idle could free the old side bar.
  int painted = 0;
  const auto clock = window.get_frame_clock();
  const gulong afterPaint = g_signal_connect_swapped(clock->gobj(), "after-paint", G_CALLBACK(+[](int* n) { ++*n; }),
                                                     &painted);
  for (const int tab : {1, 0}) {
    SCOPED_TRACE(tab);
    int paintedBefore = -1;
    window.add_tick_callback([&, tab](const Glib::RefPtr<Gdk::FrameClock>&) {
      controller->setPageIndex(tab);
      paintedBefore = painted;
      return false;
    });
    ASSERT_TRUE(test::pumpUntil([&] { return paintedBefore >= 0 && painted > paintedBefore; }));
    test::pumpFor(std::chrono::milliseconds(200));  // a resize the frame asked for arrives
    EXPECT_EQ(window.get_window()->get_height(), height);
    EXPECT_EQ(window.get_allocated_height(), height);
  }
  g_signal_handler_disconnect(clock->gobj(), afterPaint);
}

// The shell in a shown window whose overlay holds the root dialog host (the settings
// open as a dialog there), with the keyboard in the window and nothing focused yet.
class MainPageKeysTest : public MainPageTest {
 protected:
  void SetUp() override {
    MainPageTest::SetUp();
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);
    MainPage::setSettingsOpener([this](const std::string& route) -> Gtk::Widget* {
      settingsRoutes_.push_back(route);
      return nullptr;
    });
    window_.set_default_size(700, 600);
    window_.get_style_context()->add_class("moravin");
    window_.add(overlay_);
    host_ = std::make_unique<DialogHost>(overlay_);
    DialogHost::setRoot(host_.get());
    nav_ = Gtk::make_managed<Navigator>(
        "shell", std::vector<RouteDef>{{"/", [] { return Gtk::make_managed<MainPage>(); },
                                        &MainBinding::dependencies, RouteTransition::none}});
    overlay_.add(*nav_);
    ASSERT_TRUE(nav_->push("/"));
    window_.show_all();
    ASSERT_TRUE(test::pumpUntil([this] { return window_.get_mapped() && window_.get_allocated_height() > 1; }));
    test::focusWindow(window_);
    // A window that shows puts the focus on its first control; the walks start from none.
    window_.unset_focus();
    controller_ = Registry::instance().find<MainController>();
    ASSERT_NE(controller_, nullptr);
  }
  void TearDown() override {
    while (host_ && host_->closeTop()) {
    }
    test::pumpPending();
    DialogHost::setRoot(nullptr);
    MainPage::setSettingsOpener(nullptr);
    MainPageTest::TearDown();
  }

  [[nodiscard]] std::string focused() {
    Gtk::Widget* focus = window_.get_focus();
    return focus ? std::string(focus->get_name()) : std::string("none");
  }
  // A key press and release, handled before this returns.
  void press(guint key, GdkModifierType state = GdkModifierType(0)) { test::sendKey(window_, key, state); }
  [[nodiscard]] Gtk::Widget* named(const std::string& name) { return test::findNamed(overlay_, name); }

  Gtk::Window window_;
  Gtk::Overlay overlay_;
  std::unique_ptr<DialogHost> host_;
  std::unique_ptr<ThemeCssBridge> css_;
  Navigator* nav_ = nullptr;
  MainController* controller_ = nullptr;
  std::vector<std::string> settingsRoutes_;
};

using Item = MainPage::SideBarItem;

TEST_F(MainPageKeysTest, TabWalksTheSideBarAndEnterOrSpacePressItsButtons) {
  // Tab from nowhere: the avatar, the four tabs, the phone and the settings, in this order.
  const std::vector<std::string> order = {
      MainPage::sideBarItemName(Item::avatar),   MainPage::sideBarItemName(Item::tab, 0),
      MainPage::sideBarItemName(Item::tab, 1),   MainPage::sideBarItemName(Item::tab, 2),
      MainPage::sideBarItemName(Item::tab, 3),   MainPage::sideBarItemName(Item::phone),
      MainPage::sideBarItemName(Item::settings)};
  std::vector<std::string> walked;
  for (std::size_t i = 0; i < order.size(); ++i) {
    press(GDK_KEY_Tab);
    walked.push_back(focused());
  }
  EXPECT_EQ(walked, order);

  // Back to the third tab; Enter selects it, and the keyboard stays on it in the rebuilt bar.
  for (int i = 0; i < 3; ++i) press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  ASSERT_EQ(focused(), MainPage::sideBarItemName(Item::tab, 2));
  ASSERT_EQ(controller_->pageIndex(), 0);
  press(GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([this] { return controller_->pageIndex() == 2; })) << "Enter did not switch the tab";
  test::pumpPending();  // the old bar is freed
  EXPECT_EQ(focused(), MainPage::sideBarItemName(Item::tab, 2));
  Gtk::Widget* tab = named(MainPage::sideBarItemName(Item::tab, 2));
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->get_style_context()->has_class("tab-selected")) << "the selected picture shows";
  press(GDK_KEY_Tab);
  EXPECT_EQ(focused(), MainPage::sideBarItemName(Item::tab, 3)) << "Tab goes on from the switched tab";

  // The settings button and the avatar open the settings, by Space and by Enter.
  struct Case {
    Item item;
    guint key;
  };
  for (const Case& c : {Case{Item::settings, GDK_KEY_space}, Case{Item::avatar, GDK_KEY_Return}}) {
    SCOPED_TRACE(MainPage::sideBarItemName(c.item));
    Gtk::Widget* button = named(MainPage::sideBarItemName(c.item));
    ASSERT_NE(button, nullptr);
    button->grab_focus();
    settingsRoutes_.clear();
    press(c.key);
    ASSERT_TRUE(test::pumpUntil([this] { return host_->count() == 1; })) << "no settings dialog opened";
    EXPECT_EQ(settingsRoutes_, std::vector<std::string>{"/accountset"});
    host_->closeTop();
    test::pumpPending();
  }
}

// The download site has no reachable address yet: the phone button says the download is
// not available here, with no address in the words.
TEST_F(MainPageKeysTest, ThePhoneButtonSaysTheDownloadIsNotAvailable) {
  Gtk::Widget* phone = named(MainPage::sideBarItemName(Item::phone));
  ASSERT_NE(phone, nullptr);
  phone->grab_focus();
  ToastUtil::success("marker");
  press(GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([] { return ToastUtil::currentText() != "marker"; })) << "the button said nothing";
  EXPECT_EQ(ToastUtil::currentKind(), "warn");
  EXPECT_EQ(ToastUtil::currentText(), "The phone app download is not available on this desktop");
}

// The pointer (through the X server) does what it did: a click selects a tab; the avatar's
// presses go to the drag area round it, so a drag from it opens nothing and a click opens
// the settings once.
TEST_F(MainPageKeysTest, ClicksStillSelectTabsAndOpenTheSettings) {
  Gtk::Widget* tab = named(MainPage::sideBarItemName(Item::tab, 1));
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(test::clickMiddle(*tab));
  ASSERT_TRUE(test::pumpUntil([this] { return controller_->pageIndex() == 1; })) << "the click selected no tab";
  test::pumpPending();  // the old bar is freed
  EXPECT_EQ(focused(), "none") << "a click leaves the keyboard where it was";

  Gtk::Widget* avatar = named(MainPage::sideBarItemName(Item::avatar));
  ASSERT_NE(avatar, nullptr);
  // A drag from the avatar is the drag area's: it moves the window and opens nothing.
  int x = 0, y = 0, originX = 0, originY = 0;
  ASSERT_TRUE(avatar->translate_coordinates(window_, avatar->get_allocated_width() / 2,
                                            avatar->get_allocated_height() / 2, x, y));
  window_.get_window()->get_origin(originX, originY);
  x += originX;
  y += originY;
  ASSERT_EQ(test::runChild({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1",
                            "mousemove", "--sync", std::to_string(x + 12), std::to_string(y + 12), "mouseup", "1"},
                           {}, 20),
            0);
  // The click comes later than a double click would: its press and the drag's, at one
  // spot when the window has not moved yet, would make a double click (which maximizes).
  int doubleClickMs = 400;
  Gtk::Settings::get_default()->get_property("gtk-double-click-time", doubleClickMs);
  test::pumpFor(std::chrono::milliseconds(doubleClickMs + 300));
  EXPECT_EQ(host_->count(), 0u) << "a drag from the avatar opened the settings";

  ASSERT_TRUE(test::clickMiddle(*avatar));
  ASSERT_TRUE(test::pumpUntil([this] { return host_->count() == 1; })) << "the avatar's click opened nothing";
  test::pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(settingsRoutes_, std::vector<std::string>{"/accountset"}) << "opened once, at the account page";
}

// The keyboard's ring on a tab lies inside the tab, whose left edge is the window's: a
// focused tab differs from an unfocused one along its own inner edges. Screenshots of the
// bar, light and dark, idle, hovered and focused, go to the screenshot folder.
TEST_F(MainPageKeysTest, FocusRingShowsInsideTheTab) {
  const std::filesystem::path dir = test::screenshotDir("main_page");
  auto capture = [this](const std::string& file) {
    // What the change asked for is painted before the window is read, however slow the machine.
    test::pumpPending();
    test::drawNextFrame(window_);
    auto gdkWindow = window_.get_window();
    auto shot = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    if (shot && !file.empty()) shot->save(file, "png");
    return shot;
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    controller_->update();  // what the application does on a theme switch: the bar in its new tints
    const std::string look = dark ? "dark" : "light";
    window_.unset_focus();
    auto plain = capture((dir / ("side_bar_" + look + ".png")).string());
    Gtk::Widget* tab = named(MainPage::sideBarItemName(Item::tab, 2));
    ASSERT_NE(tab, nullptr);
    tab->grab_focus();
    window_.set_focus_visible(true);
    auto focusedShot = capture((dir / ("side_bar_" + look + "_focus_tab.png")).string());
    ASSERT_TRUE(plain && focusedShot);
    Gtk::Allocation a = tab->get_allocation();
    int x = 0, y = 0;
    ASSERT_TRUE(tab->translate_coordinates(window_, 0, 0, x, y));
    // Pixels 2 to 3 px inside the tab's left and right edges, along its middle third.
    auto differs = [&](int column) {
      int changed = 0;
      for (int row = y + a.get_height() / 3; row < y + 2 * a.get_height() / 3; ++row) {
        const guint8* p = plain->get_pixels() + row * plain->get_rowstride() + column * plain->get_n_channels();
        const guint8* q =
            focusedShot->get_pixels() + row * focusedShot->get_rowstride() + column * focusedShot->get_n_channels();
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++changed;
      }
      return changed;
    };
    EXPECT_GT(differs(x + 2) + differs(x + 3), 0) << "no ring along the tab's left edge";
    EXPECT_GT(differs(x + a.get_width() - 3) + differs(x + a.get_width() - 4), 0)
        << "no ring along the tab's right edge";
    for (Item item : {Item::avatar, Item::settings}) {
      named(MainPage::sideBarItemName(item))->grab_focus();
      capture((dir / ("side_bar_" + look + "_focus_" + MainPage::sideBarItemName(item) + ".png")).string());
    }
    window_.unset_focus();
    Gtk::Widget* other = named(MainPage::sideBarItemName(Item::tab, 1));
    if (other && test::clickMiddle(*other)) {
      // The pointer stays over the tab it selected: the hovered, selected look.
      ASSERT_TRUE(test::pumpUntil([this] { return controller_->pageIndex() == 1; }));
      test::pumpPending();
      capture((dir / ("side_bar_" + look + "_hover_selected.png")).string());
    }
    controller_->setPageIndex(0);
    test::pumpPending();  // the old bar is freed
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
}

// Relative luminance of an sRGB colour (0 black .. 1 white), as contrast ratios use it.
double luminance(const guint8* p) {
  auto linear = [](guint8 c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

// The pictures of the unselected tabs and of the two buttons stand out from the side bar
// in either theme: the strongest contrast between a picture's pixels and the bar beside
// it reaches 3:1, what a control's outline needs to be made out. In the dark theme they
// were drawn in the weak text colour, a grey hardly apart from the bar's.
TEST_F(MainPageKeysTest, SideBarPicturesStandOutInBothThemes) {
  const std::filesystem::path dir = test::screenshotDir("main_page");
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    controller_->update();  // what the application does on a theme switch
    test::pumpPending();
    test::drawNextFrame(window_);
    auto gdkWindow = window_.get_window();
    auto shot = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    ASSERT_TRUE(shot);
    shot->save((dir / (std::string("side_bar_pictures_") + (dark ? "dark" : "light") + ".png")).string(), "png");
    const auto pixel = [&](int x, int y) {
      return shot->get_pixels() + y * shot->get_rowstride() + x * shot->get_n_channels();
    };
    for (const std::string& name : {MainPage::sideBarItemName(Item::tab, 1), MainPage::sideBarItemName(Item::tab, 3),
                                    MainPage::sideBarItemName(Item::settings)}) {
      SCOPED_TRACE(name);
      Gtk::Widget* item = named(name);
      ASSERT_NE(item, nullptr);
      int x0 = 0, y0 = 0;
      ASSERT_TRUE(item->translate_coordinates(window_, 0, 0, x0, y0));
      const int w = item->get_allocated_width();
      const int h = item->get_allocated_height();
      // The bar beside the picture: the item's top left corner, inside the bar.
      const double bar = luminance(pixel(x0 + 1, y0 + 1));
      double best = 1;
      for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
          const double l = luminance(pixel(x, y));
          best = std::max(best, (std::max(l, bar) + 0.05) / (std::min(l, bar) + 0.05));
        }
      }
      EXPECT_GE(best, 3.0);
    }
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
}

}  // namespace
}  // namespace moravin
