// Toasts on a real overlay: they fade in when they appear and fade out before they go, and
// their log lines keep secrets masked.
#include "utils/toast_util.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "fakes/captured_log.h"
#include "net/url_global.h"
#include "support/main_loop.h"
#include "utils/launch_url.h"

namespace moravin {
namespace {

// Gives each test its own window and overlay, while ToastUtil keeps its host in static state that
// init sets. The display is probed once for the suite, and without one SetUp skips the test.
class ToastUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) return;
    // gtk_init_check sets up only the C library; gtkmm's wrapper types need this call as well.
    Gtk::Main::init_gtkmm_internals();
    display_ = true;
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display";
    window_.add(overlay_);
    // This box is the page, the one child that remains when the tests count what is on the
    // overlay.
    overlay_.add(*Gtk::make_managed<Gtk::Box>());
    window_.show_all();
    ToastUtil::init(&overlay_);
  }
  void TearDown() override {
    // Drops the host before the fixture's members are destroyed, so ToastUtil is not left with a
    // dead overlay.
    if (display_) ToastUtil::init(nullptr);
  }
  inline static bool display_ = false;
  Gtk::Window window_;
  Gtk::Overlay overlay_;
};

// The opacities the toast passes through until `done` holds.
std::vector<double> opacitiesUntil(const std::function<bool()>& done) {
  // The sample is taken before done() is asked, so the opacity that ends the wait is recorded too.
  // Once the toast is gone there is no widget and nothing is added.
  std::vector<double> seen;
  EXPECT_TRUE(test::pumpUntil([&] {
    if (Gtk::Widget* w = ToastUtil::currentWidget()) seen.push_back(w->get_opacity());
    return done();
  })) << "the toast never reached the end waited for";
  return seen;
}

TEST_F(ToastUi, FadesInThenOutAndIsGone) {
  ToastUtil::waring("Saved", 400);
  Gtk::Widget* toast = ToastUtil::currentWidget();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->get_opacity(), 0.0) << "it appears transparent";
  const std::vector<double> in = opacitiesUntil([&] { return toast->get_opacity() == 1.0; });
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(in.begin(), in.end())) << "fading in never darkens";
  EXPECT_EQ(ToastUtil::currentText(), "Saved");

  const std::vector<double> out = opacitiesUntil([] { return ToastUtil::currentWidget() == nullptr; });
  EXPECT_EQ(ToastUtil::currentWidget(), nullptr) << "taken off once faded";
  EXPECT_EQ(ToastUtil::currentText(), "");
  ASSERT_GE(out.size(), 2u);
  // Reading backwards turns "never rises" into a plain ascending check: 1.0, 0.6, 0.2 becomes 0.2,
  // 0.6, 1.0.
  EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend())) << "fading out never brightens";
  EXPECT_LT(out.back(), 1.0);
  EXPECT_EQ(overlay_.get_children().size(), 1u) << "only the page is left on the host";
}

TEST_F(ToastUi, ANewToastReplacesAFadingOne) {
  ToastUtil::error("first");
  // The main loop is not pumped between the two calls, so the swap must be complete when success()
  // returns.
  ToastUtil::success("second");
  EXPECT_EQ(ToastUtil::currentText(), "second");
  EXPECT_EQ(overlay_.get_children().size(), 2u) << "the page and one toast";
  ASSERT_TRUE(test::pumpUntil([] { return ToastUtil::currentWidget() && ToastUtil::currentWidget()->get_opacity() == 1.0; }));
  EXPECT_EQ(ToastUtil::currentKind(), "success");
}

// No browser opens the sign-in page: the toast shows the address, but the log lines of
// that toast (with and without a window to show it in) hold its client key masked.
TEST_F(ToastUi, TheFailedSignInAddressIsLoggedWithItsClientKeyMasked) {
  test::CapturedLog::install();
  const std::string cid = "cid7c1e5b0d9a";
  const std::string url = UrlGlobal::getGoogleLoginWebPageUrl(cid);
  // If the address did not hold the key, the masking check below would pass without proving
  // anything.
  ASSERT_NE(url.find(cid), std::string::npos);
  // Takes the place of the system's opener; returning false with an error sends launchURL to its
  // toast callback.
  const auto noBrowser = [](const std::string&, std::string& error) {
    error = "no application handles this address";
    return false;
  };
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "on the window" : "before the window");
    ToastUtil::init(shown ? &overlay_ : nullptr);
    // Emptied on each pass, or lines from the first would satisfy the second's check for "toast".
    test::CapturedLog::clear();
    EXPECT_FALSE(launchURL(url, [](const std::string& m) { ToastUtil::error(m); }, noBrowser));
    if (shown) {
      EXPECT_NE(ToastUtil::currentText().find(cid), std::string::npos) << "the window shows it whole";
    }
    EXPECT_TRUE(test::CapturedLog::contains("toast")) << test::CapturedLog::all();
    EXPECT_FALSE(test::CapturedLog::contains(cid)) << test::CapturedLog::all();
  }
}

}  // namespace
}  // namespace moravin
