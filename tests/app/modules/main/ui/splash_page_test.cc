// The first page while the start-up decision waits (a keyring slow to answer): the window
// is shown with "Loading" rather than left empty.
#include "modules/main/pages/splash_page.h"

#include <gtest/gtest.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "components/common/loading_empty.h"
#include "modules/main/controllers/splash_flow.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "support/frames.h"
#include "support/main_loop.h"
#include "support/screenshot_dir.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Looks only at the page's direct children. Null means no hint has been added yet, which lets the
// test poll this until one appears.
LoadingEmpty* waitingOf(Gtk::Box& page) {
  for (Gtk::Widget* child : page.get_children()) {
    if (auto* waiting = dynamic_cast<LoadingEmpty*>(child)) return waiting;
  }
  return nullptr;
}

class SplashPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check reports a missing display by returning false, where gtk_init would end the
    // process, so the suite can skip.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
  }
  static void TearDownTestSuite() { ZQImages::setAssetRoot({}); }
  void SetUp() override {
    SplashPage::setFrameRelease([this] { ++released_; });
    // The account's look-up answers only when the test says.
    SplashFlow::hooks() = {};
    // Keeps the callback instead of calling it. The test never runs loaded_, so the look-up stays
    // unanswered and the page has to wait.
    SplashFlow::hooks().loadAccount = [this](std::function<void()> loaded) { loaded_ = std::move(loaded); };
  }
  // Both hooks are reached through static functions and hold lambdas that capture this fixture.
  // gtest destroys the fixture after each test, so they must be cleared here or they would point
  // at a dead object.
  void TearDown() override {
    SplashFlow::hooks() = {};
    SplashPage::setFrameRelease(nullptr);
  }
  int released_ = 0;
  std::function<void()> loaded_;
};

TEST_F(SplashPageTest, ADecisionThatKeepsWaitingShowsTheWindowWithLoading) {
  Gtk::Window window;
  window.set_default_size(800, 600);
  auto* page = Gtk::make_managed<SplashPage>();
  window.add(*page);
  window.show_all();
  // loaded_ turns non-null only when the flow calls loadAccount, so from here on the decision is
  // known to be pending.
  ASSERT_TRUE(test::pumpUntil([&] { return loaded_ != nullptr; })) << "the decision asks for the account";
  ASSERT_TRUE(test::pumpUntil([&] { return waitingOf(*page) != nullptr; }));
  EXPECT_EQ(released_, 1) << "the window is shown while it waits";
  EXPECT_EQ(waitingOf(*page)->label().get_text(), LanguageService::tr("loading"));
  // Laid out over the page, not squeezed to its natural height.
  LoadingEmpty& waiting = *waitingOf(*page);
  // GTK reports a height of 1 for a widget not yet allocated. Without the second condition, 1 >= 1
  // would pass before any layout had happened.
  EXPECT_TRUE(test::pumpUntil([&] {
    return waiting.get_allocated_height() >= waiting.group().get_allocated_height() &&
           waiting.group().get_allocated_height() > 1;
  })) << waiting.get_allocated_height() << " high for a hint " << waiting.group().get_allocated_height() << " high";
  // For a person to look at.
  test::drawNextFrame(window);
  auto gdkWindow = window.get_window();
  // The picture is optional: a null pixbuf skips the save and fails nothing.
  if (auto shot = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height())) {
    shot->save((test::screenshotDir("splash_page") / "waiting.png").string(), "png");
  }
}

}  // namespace
}  // namespace moravin
