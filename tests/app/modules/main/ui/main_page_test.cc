// The main window shell on real widgets: the tints of the side bar's pictures and the
// refresh when the application comes back on a new day.
#include "modules/main/pages/main_page.h"

#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "modules/main/bindings/main_binding.h"
#include "modules/main/controllers/main_controller.h"
#include "res/theme/zq_images.h"
#include "support/main_loop.h"
#include "utils/platform/window_manager.h"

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
      {false, true, "textWeak"},  // other tabs and the two buttons in dark mode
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
    ZQImages::setAssetRoot(MORAVIN_SOURCE_DIR);
  }
  static void TearDownTestSuite() { ZQImages::setAssetRoot({}); }
  void SetUp() override {
    MainPage::setNewDayHook([this](std::function<void()> done) {
      ++refreshes_;
      pendingDone_ = std::move(done);
    });
    MainPage::setNewDayRefreshed([this] { ++updates_; });
  }
  void TearDown() override {
    MainPage::setNewDayHook(nullptr);
    MainPage::setNewDayRefreshed(nullptr);
  }

  // The shell navigator with the main page as its only route, in `window`.
  static Navigator* addShell(Gtk::Window& window) {
    auto* nav = Gtk::make_managed<Navigator>(
        "shell", std::vector<RouteDef>{{"/", [] { return Gtk::make_managed<MainPage>(); },
                                        &MainBinding::dependencies, RouteTransition::none}});
    window.add(*nav);
    return nav;
  }

  int refreshes_ = 0;
  int updates_ = 0;
  std::function<void()> pendingDone_;
};

TEST_F(MainPageTest, ResumingOnANewDayRefreshesOnceAndOnlyWhileThePageLives) {
  const auto start = std::chrono::system_clock::now();
  auto page = std::make_unique<MainPage>();

  page->onResumed(start);
  EXPECT_EQ(refreshes_, 0) << "the same day touches nothing";

  page->onResumed(start + 48h);
  EXPECT_EQ(refreshes_, 1);
  ASSERT_TRUE(pendingDone_);
  pendingDone_();
  EXPECT_EQ(updates_, 1) << "the grid's settings are told once the page is rebuilt";

  page->onResumed(start + 48h + 1min);
  EXPECT_EQ(refreshes_, 1) << "the new day is now the page's day";

  // A refresh that completes after the page is gone tells nobody.
  page->onResumed(start + 96h);
  EXPECT_EQ(refreshes_, 2);
  page.reset();
  pendingDone_();
  EXPECT_EQ(updates_, 1);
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
  Navigator* nav = addShell(window);
  ASSERT_TRUE(nav->push("/"));
  test::pumpPending();
  MainController* controller = Registry::instance().find<MainController>();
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

TEST_F(MainPageTest, TabSwitchesLeaveNoWidgetBehind) {
  Gtk::Window window;
  Navigator* nav = addShell(window);
  ASSERT_TRUE(nav->push("/"));
  test::pumpPending();
  MainController* controller = Registry::instance().find<MainController>();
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

}  // namespace
}  // namespace moravin
