// The screen client against the real plug-in, checked against what GDK itself
// reports for the display's monitors, and its handling of malformed entries.
#include "utils/platform/screen_info.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform_test_host.h"
#include "screen_info/screen_info_plugin.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

// Compares the screens the client reports with GDK's own monitors, then feeds it a faked list in
// which one entry is well formed. expectMonitor holds the field-by-field comparison that the main
// screen and each list entry share: geometry against frame, work area against visibleFrame, and
// the scale factor. The first test uses the real plug-in that the fixture registers; the second
// puts a fake handler over it.
void expectMonitor(const Screen& screen, GdkMonitor* monitor) {
  GdkRectangle geo{}, work{};
  gdk_monitor_get_geometry(monitor, &geo);
  gdk_monitor_get_workarea(monitor, &work);
  EXPECT_EQ(screen.frame, (ScreenRect{geo.x, geo.y, geo.width, geo.height}));
  EXPECT_EQ(screen.visibleFrame, (ScreenRect{work.x, work.y, work.width, work.height}));
  EXPECT_EQ(screen.scaleFactor, gdk_monitor_get_scale_factor(monitor));
}

class ScreenInfoClientTest : public test::PluginClientTest {
 protected:
  ScreenInfoClientTest() : PluginClientTest("ScreenInfoPlugin", screen_info_plugin_register_with_registrar) {}
};

TEST_F(ScreenInfoClientTest, ReportsTheDisplaysMonitors) {
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_GT(gdk_display_get_n_monitors(display), 0);
  // GDK gives null when no monitor is marked as primary; the first monitor is then expected as the
  // main one.
  GdkMonitor* main = gdk_display_get_primary_monitor(display);
  if (!main) main = gdk_display_get_monitor(display, 0);

  const std::optional<Screen> mainScreen = ScreenInfo::getMainScreen();
  ASSERT_TRUE(mainScreen);
  expectMonitor(*mainScreen, main);
  EXPECT_GT(mainScreen->frame.width, 0);

  const std::vector<Screen> screens = ScreenInfo::getScreenList();
  // Stops the test on a differing count, because the loop below uses the index of each screen to
  // fetch its monitor. The list must therefore also keep GDK's order.
  ASSERT_EQ(screens.size(), static_cast<std::size_t>(gdk_display_get_n_monitors(display)));
  for (std::size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE(i);
    expectMonitor(screens[i], gdk_display_get_monitor(display, static_cast<int>(i)));
  }
}

TEST_F(ScreenInfoClientTest, LeavesOutMalformedEntries) {
  const Value rect = Value::Map{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}};
  const Value good = Value::Map{{"frame", rect}, {"visibleFrame", rect}, {"scaleFactor", 2.0}};
  const Value halfRect = Value::Map{{"x", 0}, {"y", 0}, {"width", 800}};
  // Besides the good entry, each spoils one thing: a frame without height, a scale given as text,
  // a fractional x, an x of 2 to the 40th, which no 32-bit int can hold, and text instead of a
  // map.
  const Value::List entries = {
      Value::Map{{"frame", halfRect}, {"visibleFrame", rect}, {"scaleFactor", 1.0}},
      good,
      Value::Map{{"frame", rect}, {"visibleFrame", rect}, {"scaleFactor", "2"}},
      Value::Map{{"frame", Value::Map{{"x", 0.5}, {"y", 0}, {"width", 800}, {"height", 600}}},
                 {"visibleFrame", rect},
                 {"scaleFactor", 1}},
      Value::Map{{"frame", Value::Map{{"x", int64_t{1} << 40}, {"y", 0}, {"width", 800}, {"height", 600}}},
                 {"visibleFrame", rect},
                 {"scaleFactor", 1}},
      "a screen",
  };
  host_->fakeChannel(kScreenInfoChannel, [&](MethodCall& call) {
    // Calls other than getScreenList get a null value, which is what getMainScreen receives at the
    // end of the test.
    call.respond(MethodResponse::success(call.name() == "getScreenList" ? Value(entries) : Value()));
  });

  test::CapturedLog::clear();
  const std::vector<Screen> screens = ScreenInfo::getScreenList();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].frame, (ScreenRect{0, 0, 800, 600}));
  EXPECT_EQ(screens[0].scaleFactor, 2.0);
  const auto logged = test::CapturedLog::lines();
  // Each dropped entry must leave its own line: six entries less the good one make five.
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) { return line.find("not a screen") != std::string::npos; }),
            static_cast<std::ptrdiff_t>(entries.size() - 1))
      << test::CapturedLog::all();

  // A display without monitors: no main screen, and nothing wrong to log.
  test::CapturedLog::clear();
  EXPECT_FALSE(ScreenInfo::getMainScreen());
  EXPECT_FALSE(test::CapturedLog::contains(kScreenInfoChannel));
}

}  // namespace
}  // namespace moravin
