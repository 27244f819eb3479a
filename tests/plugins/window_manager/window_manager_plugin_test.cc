// The window-control plug-in on a real toplevel: its answers to the background-colour and
// task-bar calls (bad arguments are error results that change nothing), and the calls the
// typed client makes, in order, when the start-up's window options are applied.
#include "window_manager/window_manager_plugin.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "embedder/method_channel.h"
#include "embedder/view.h"
#include "main/default_app.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/main_loop.h"
#include "utils/platform/app_host.h"
#include "utils/platform/window_manager.h"

namespace moravin {
namespace {

using embedder::MethodResponse;
using embedder::Value;

// One window and view for the whole program, as in the launcher: the typed client keeps
// its event channel on the first messenger it meets, so the host is never torn down.
struct Host {
  Gtk::Window* window = nullptr;
  embedder::View* view = nullptr;
};

// The static's initialiser runs once, on the first call, and its result is kept, null included.
// Without a display every later call returns that same null, and GTK is not tried again.
Host* host() {
  static Host* h = []() -> Host* {
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    // gtk_init_check starts only the C library. The C++ wrappers need their own set-up before the
    // first Gtk::Window is made.
    Gtk::Main::init_gtkmm_internals();
    auto* created = new Host;
    created->window = new Gtk::Window;
    // No application library behind this view: it only carries the messenger.
    created->view = new embedder::View(embedder::Project("/nonexistent/libapp.so", "/nonexistent"));
    created->window->add(*created->view);
    // Done before a test runs, because WindowManager::instance() is given no view, yet the tests
    // below expect its calls on this view's messenger.
    AppHost::set(created->view);
    return created;
  }();
  return h;
}

class WindowManagerPluginTest : public ::testing::Test {
 protected:
  // A skip raised here keeps the test body from running too, which is why the bodies use host_
  // without a null check.
  void SetUp() override {
    host_ = host();
    if (!host_) GTEST_SKIP() << "no display";
  }

  // Called by each test that wants the real plug-in, not once in host(), since the recording tests
  // put their own handler on the same channel and clear it when done.
  void registerPlugin() {
    auto registrar = host_->view->registrarFor("WindowManagerPlugin");
    window_manager_plugin_register_with_registrar(registrar.get());
  }

  // The answer starts as "not implemented", so a call that gets no reply fails the callers' checks
  // for success or error. The callback writes to a local by reference: the reply has to arrive
  // before sendNow returns.
  MethodResponse call(const std::string& method, Value args) {
    MethodResponse answer = MethodResponse::notImplemented();
    host_->view->messenger().sendNow(kWindowManagerChannel, method, std::move(args),
                                     [&](const MethodResponse& r) { answer = r; });
    return answer;
  }

  // The window's background as ARGB, read back through its style context.
  std::uint32_t background() {
    GdkRGBA* rgba = nullptr;
    GtkStyleContext* context = host_->window->get_style_context()->gobj();
    // Reads the colour for the state the context is in now. GTK allocates the GdkRGBA it hands
    // back, so it is freed below once the channels are packed.
    gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &rgba, nullptr);
    // Rounds, because the channels are fractions of 1: 0x33 is 51, stored as 51/255, and a product
    // that lands just under 51 would be cut to 50. The unsigned result also lets an alpha of 0xFF
    // be shifted by 24 without overflowing a signed int.
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    const std::uint32_t argb = channel(rgba->alpha) << 24 | channel(rgba->red) << 16 | channel(rgba->green) << 8 |
                               channel(rgba->blue);
    gdk_rgba_free(rgba);
    return argb;
  }

  // Not owned. Each test gets a new fixture but the same Host, so title, colour, flags and size
  // requests carry over from one test to the next; tests set the state they rely on first.
  Host* host_ = nullptr;
};

TEST_F(WindowManagerPluginTest, BackgroundColourAndTaskbarFlagReachTheWindow) {
  registerPlugin();
  // The colour is spelled as int64_t because opaque ARGB values lie above the largest signed
  // 32-bit number: 0xFF336699 is 4281558681.
  ASSERT_EQ(call("setBackgroundColor", Value::Map{{"backgroundColor", int64_t{0xFF336699}}}).kind(),
            MethodResponse::Kind::success);
  EXPECT_EQ(background(), 0xFF336699u);
  // A second colour replaces the first, translucency included.
  ASSERT_EQ(call("setBackgroundColor", Value::Map{{"backgroundColor", int64_t{0x80102030}}}).kind(),
            MethodResponse::Kind::success);
  EXPECT_EQ(background(), 0x80102030u);

  // True comes first so that the second round has something to undo: a handler that only ever set
  // the hint would fail on false.
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip);
    ASSERT_EQ(call("setSkipTaskbar", Value::Map{{"isSkipTaskbar", skip}}).kind(), MethodResponse::Kind::success);
    EXPECT_EQ(host_->window->get_skip_taskbar_hint(), skip);
  }
}

TEST_F(WindowManagerPluginTest, BadArgumentsAreErrorsAndChangeNothing) {
  registerPlugin();
  // A known state that differs from what a lenient reading of the bad arguments would give: the
  // colour is not 445566, and the flag is true while the bad flags read as false or 0.
  ASSERT_EQ(call("setBackgroundColor", Value::Map{{"backgroundColor", int64_t{0xFF112233}}}).kind(),
            MethodResponse::Kind::success);
  ASSERT_EQ(call("setSkipTaskbar", Value::Map{{"isSkipTaskbar", true}}).kind(), MethodResponse::Kind::success);

  struct Case {
    const char* name;
    const char* method;
    Value args;
  };
  // Two of the colours look valid after a careless cast: cut to 32 bits, 0x1FF445566 becomes
  // 0xFF445566 and -1 becomes 0xFFFFFFFF. Both have to be refused before any narrowing.
  const Case kCases[] = {
      {"colour as text", "setBackgroundColor", Value::Map{{"backgroundColor", "#445566"}}},
      {"colour as real", "setBackgroundColor", Value::Map{{"backgroundColor", 4.5}}},
      {"negative colour", "setBackgroundColor", Value::Map{{"backgroundColor", int64_t{-1}}}},
      {"colour past 32 bits", "setBackgroundColor", Value::Map{{"backgroundColor", int64_t{0x1FF445566}}}},
      {"no colour", "setBackgroundColor", Value::Map{}},
      {"arguments not a map", "setBackgroundColor", Value(int64_t{0xFF445566})},
      {"flag as text", "setSkipTaskbar", Value::Map{{"isSkipTaskbar", "false"}}},
      {"flag as number", "setSkipTaskbar", Value::Map{{"isSkipTaskbar", int64_t{0}}}},
      {"no flag", "setSkipTaskbar", Value()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const MethodResponse r = call(c.method, c.args);
    EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
    EXPECT_EQ(r.errorCode(), "bad_arguments");
  }
  // Checked once after the loop: had one of the cases got through, its colour or flag would still
  // be on the window, as no case sets the starting values again.
  EXPECT_EQ(background(), 0xFF112233u);
  EXPECT_TRUE(host_->window->get_skip_taskbar_hint());
}

TEST_F(WindowManagerPluginTest, SizesThatAreNotFiniteNumbersInRangeAreErrors) {
  registerPlugin();
  // One side is a real and the other an integer, so both kinds of number have to be accepted as a
  // size.
  ASSERT_EQ(call("setMinimumSize", Value::Map{{"width", 300.0}, {"height", int64_t{200}}}).kind(),
            MethodResponse::Kind::success);
  int width = 0, height = 0;
  host_->window->get_size_request(width, height);
  ASSERT_EQ(width, 300);
  ASSERT_EQ(height, 200);

  // NaN compares false with everything, so a test of the form "below the minimum or above the
  // maximum" does not catch it.
  const double nan = std::nan("");
  const Value kBadSizes[] = {
      Value::Map{{"width", nan}, {"height", 200.0}},
      Value::Map{{"width", 300.0}, {"height", HUGE_VAL}},
      Value::Map{{"width", 3e9}, {"height", 200.0}},          // past int: no value to cast to
      Value::Map{{"width", 300.0}, {"height", -HUGE_VAL}},
      Value::Map{{"width", 40000.0}, {"height", 200.0}},      // wider than an X window can be
      Value::Map{{"width", "300"}, {"height", 200.0}},
      Value::Map{{"width", 300.0}},
      Value(),
  };
  for (const char* method : {"setSize", "setMinimumSize"}) {
    for (size_t i = 0; i < std::size(kBadSizes); ++i) {
      SCOPED_TRACE(std::string(method) + " case " + std::to_string(i));
      const MethodResponse r = call(method, kBadSizes[i]);
      EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
      EXPECT_EQ(r.errorCode(), "bad_arguments");
    }
  }
  // The size request shows what setMinimumSize did; for setSize the loop checks the error reply
  // alone.
  host_->window->get_size_request(width, height);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);

  // Zero still lifts the minimum.
  ASSERT_EQ(call("setMinimumSize", Value::Map{{"width", 0.0}, {"height", 0.0}}).kind(), MethodResponse::Kind::success);
  host_->window->get_size_request(width, height);
  // GTK uses -1 for "no request", so a minimum of 0 x 0 must arrive as an unset request.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

TEST_F(WindowManagerPluginTest, MalformedCloseFlagTitleAndTitleBarStyleAreErrors) {
  registerPlugin();
  // Each value set here is the opposite of what a misread case below would leave: the flag is true
  // against "false" and 0, and the title and style are ones the bad calls do not name.
  ASSERT_EQ(call("setPreventClose", Value::Map{{"isPreventClose", true}}).kind(), MethodResponse::Kind::success);
  ASSERT_EQ(call("setTitle", Value::Map{{"title", "Moravin"}}).kind(), MethodResponse::Kind::success);
  ASSERT_EQ(call("setTitleBarStyle", Value::Map{{"titleBarStyle", "hidden"}}).kind(), MethodResponse::Kind::success);

  struct Case {
    const char* method;
    Value args;
  };
  // "Hidden " differs from the accepted "hidden" by a capital and a trailing space: styles match
  // exactly, with no trimming or case folding.
  const Case kCases[] = {
      {"setPreventClose", Value::Map{{"isPreventClose", "false"}}},
      {"setPreventClose", Value::Map{{"isPreventClose", int64_t{0}}}},
      {"setPreventClose", Value::Map{}},
      {"setTitle", Value::Map{{"title", int64_t{1}}}},
      {"setTitle", Value()},
      {"setTitleBarStyle", Value::Map{{"titleBarStyle", "Hidden "}}},
      {"setTitleBarStyle", Value::Map{{"titleBarStyle", true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.method);
    const MethodResponse r = call(c.method, c.args);
    EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
    EXPECT_EQ(r.errorCode(), "bad_arguments");
  }
  // The fallback given to asBool is the opposite of the expected value, so a reply without a
  // boolean fails here instead of passing by default. The last check does the same with true.
  EXPECT_TRUE(call("isPreventClose", Value()).result().asBool(false));
  EXPECT_EQ(host_->window->get_title(), "Moravin");
  EXPECT_FALSE(host_->window->get_decorated());

  // Besides testing the way back, this returns the shared window to a decorated, closable state
  // for the tests that follow.
  ASSERT_EQ(call("setTitleBarStyle", Value::Map{{"titleBarStyle", "normal"}}).kind(), MethodResponse::Kind::success);
  EXPECT_TRUE(host_->window->get_decorated());
  ASSERT_EQ(call("setPreventClose", Value::Map{{"isPreventClose", false}}).kind(), MethodResponse::Kind::success);
  EXPECT_FALSE(call("isPreventClose", Value()).result().asBool(true));
}

TEST_F(WindowManagerPluginTest, MovingOrResizingTheWindowIsAMoveEvent) {
  struct Recorder : WindowListener {
    std::vector<std::string> events;
    void onWindowEvent(const std::string& eventName) override { events.push_back(eventName); }
  } recorder;
  registerPlugin();
  // The listener is a plain pointer to a local, so it has to be removed before this function
  // returns.
  WindowManager::instance().addListener(&recorder);
  auto moves = [&] { return std::count(recorder.events.begin(), recorder.events.end(), "move"); };
  // The X server answers each change with one configure event.
  auto awaitMoves = [&](long count) { ASSERT_TRUE(test::pumpUntil([&] { return moves() >= count; })); };

  host_->window->show_all();
  // About 200 ms of draining events, 20 rounds of 10 ms, so that moves caused by showing the
  // window are counted before the first "before" is read and are not taken for the answer to
  // move().
  for (int i = 0; i < 20; ++i) {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    g_usleep(10000);
  }
  long before = moves();
  host_->window->move(40, 50);
  // The ASSERT inside awaitMoves returns from that lambda only. After a timeout the test goes on,
  // the next line reports the missing event, and the listener is still removed.
  awaitMoves(before + 1);
  EXPECT_GE(moves(), before + 1) << "no move event for a new position";
  before = moves();
  int width = 0, height = 0;
  host_->window->get_size(width, height);
  // Relative to the current size, so the request is a real change whatever size the window was
  // given.
  host_->window->resize(width + 30, height + 20);
  awaitMoves(before + 1);
  EXPECT_GE(moves(), before + 1) << "no move event for a new size";

  WindowManager::instance().removeListener(&recorder);
  host_->window->hide();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

TEST_F(WindowManagerPluginTest, StartUpOptionsAreAppliedInOrderBeforeTheContinuation) {
  // Stands in for the plug-in to see what the typed client sends.
  std::vector<std::pair<std::string, Value>> calls;
  auto recorder = embedder::MethodChannel::create(host_->view->messenger(), kWindowManagerChannel);
  // Replies at once with success, so a client that waits for one answer before sending the next
  // call runs through its whole sequence.
  recorder->setHandler([&](embedder::MethodCall& c) {
    calls.emplace_back(c.name(), c.args());
    c.respond(MethodResponse::success());
  });

  // Set before windowOptions is called, since the background expected below is the dark theme's.
  SharedPref::setCurrentThemeMode("dark");
  const WindowOptions options = DefaultApp::windowOptions(1.0);
  size_t callsBeforeContinuation = 0;
  bool continued = false;
  // The continuation notes how many calls had been sent when it ran. Equality with the final count
  // shows that none came after it.
  WindowManager::instance().waitUntilReadyToShow(&options, [&] {
    continued = true;
    callsBeforeContinuation = calls.size();
  });
  // Theme and handler are reset before the first ASSERT, which may leave the function: the handler
  // refers to locals of this test.
  SharedPref::resetForTest();
  recorder->setHandler(nullptr);

  ASSERT_TRUE(continued);
  std::vector<std::string> names;
  for (const auto& [name, args] : calls) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"setTitleBarStyle", "unfullscreen", "unmaximize", "restore", "setSize",
                                             "setBackgroundColor", "setSkipTaskbar"}));
  EXPECT_EQ(callsBeforeContinuation, calls.size());
  // Fatal, because the lines below index up to calls[6].
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].second["titleBarStyle"].asString(), "hidden");
  EXPECT_EQ(calls[4].second["width"].asDouble(), 1280);
  EXPECT_EQ(calls[4].second["height"].asDouble(), 800);
  EXPECT_EQ(calls[5].second["backgroundColor"].asInt(-1), int64_t{0xFF101010});  // dark "scaffoldBg"
  EXPECT_EQ(calls[6].second["isSkipTaskbar"].asBool(true), false);                 // shown in the task bar
}

TEST_F(WindowManagerPluginTest, StartUpSizeMinimumAndPlaceStayInsideTheWorkArea) {
  // The work area the plug-in reports (logical px, as the toolkit counts them) and the
  // desktop's scale; what the start-up then asks of the window.
  struct Case {
    const char* name;
    ScreenRect workArea;
    double scale;
    double width, height, minWidth, minHeight;
  };
  // The wanted size is 1280 x 800 and the minimum 1024 x 768, times the scale, each side then cut
  // to the work area. At 1.25 that is 1600 x 1000 and 1280 x 960, which fit in 2560 x 1400. On the
  // laptop the width stays 1280, but 741 px of height cut both 800 and 768 to 741.
  const Case kCases[] = {
      {"large screen keeps the sizes", {0, 0, 2560, 1400}, 1.0, 1280, 800, 1024, 768},
      {"scaled sizes that fit", {0, 0, 2560, 1400}, 1.25, 1600, 1000, 1280, 960},
      {"1366 x 768 laptop under a top panel", {0, 27, 1366, 741}, 1.0, 1280, 741, 1024, 741},
      {"1920 x 1080 at GDK_SCALE=2", {0, 0, 960, 540}, 1.0, 960, 540, 960, 540},
      {"netbook 1024 x 600, panel on the left", {48, 0, 976, 600}, 1.0, 976, 600, 976, 600},
      {"desktop scale 2 on 1920 x 1080", {0, 0, 1920, 1050}, 2.0, 1920, 1050, 1920, 1050},
      {"second monitor right of the first", {1920, 0, 1280, 1024}, 1.0, 1280, 800, 1024, 768},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, Value>> calls;
    auto recorder = embedder::MethodChannel::create(host_->view->messenger(), kWindowManagerChannel);
    recorder->setHandler([&](embedder::MethodCall& m) {
      calls.emplace_back(m.name(), m.args());
      // The one call whose answer carries data; the case's rectangle stands in for the real
      // monitor.
      if (m.name() == "getWorkArea") {
        m.respond(MethodResponse::success(Value::Map{{"x", c.workArea.x},
                                                     {"y", c.workArea.y},
                                                     {"width", c.workArea.width},
                                                     {"height", c.workArea.height}}));
      } else {
        m.respond(MethodResponse::success());
      }
    });
    DefaultApp::showWindow(c.scale);
    recorder->setHandler(nullptr);

    // Gives the arguments of the first call of that name, or null if it was not sent. The pointer
    // goes into calls, which no longer grows once the handler is cleared.
    auto find = [&](const char* name) -> const Value* {
      for (const auto& [n, args] : calls) {
        if (n == name) return &args;
      }
      return nullptr;
    };
    const Value* size = find("setSize");
    const Value* minimum = find("setMinimumSize");
    const Value* place = find("setPosition");
    const Value* maximum = find("setMaximumSize");
    EXPECT_EQ(maximum, nullptr) << "the window could never grow on a larger monitor";
    ASSERT_NE(size, nullptr);
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ((*size)["width"].asDouble(), c.width);
    EXPECT_EQ((*size)["height"].asDouble(), c.height);
    EXPECT_EQ((*minimum)["width"].asDouble(), c.minWidth);
    EXPECT_EQ((*minimum)["height"].asDouble(), c.minHeight);
    const ScreenRect& work = c.workArea;
    for (const Value* v : {size, minimum}) {
      EXPECT_LE((*v)["width"].asDouble(), work.width);
      EXPECT_LE((*v)["height"].asDouble(), work.height);
    }
    // Centred only when cut down to the work area; else the desktop places it.
    const bool cut = c.width < 1280 * c.scale || c.height < 800 * c.scale;
    if (!cut) {
      EXPECT_EQ(place, nullptr) << "a window at its full size was placed over the desktop's choice";
      continue;
    }
    ASSERT_NE(place, nullptr);
    const double x = (*place)["x"].asDouble(), y = (*place)["y"].asDouble();
    // Half the spare room, in whole pixels, added to the work area's own origin. The laptop gives
    // x = 0 + (1366 - 1280) / 2 = 43 and y = 27 + 0, just below the panel.
    EXPECT_EQ(x, work.x + static_cast<int>((work.width - c.width) / 2));
    EXPECT_EQ(y, work.y + static_cast<int>((work.height - c.height) / 2));
    EXPECT_GE(x, work.x);
    EXPECT_GE(y, work.y);
    EXPECT_LE(x + c.width, work.x + work.width);
    EXPECT_LE(y + c.height, work.y + work.height);
  }
}

TEST_F(WindowManagerPluginTest, WorkAreaIsTheWindowsMonitorsAndPositionsAreChecked) {
  registerPlugin();
  // Goes through the typed client to the real plug-in, so the reply's encoding and its decoding
  // are tested together.
  const std::optional<ScreenRect> work = WindowManager::instance().workArea();
  ASSERT_TRUE(work.has_value());
  GdkRectangle expected{};
  // Compares with the display's first monitor, so the test expects the window to be there.
  gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &expected);
  EXPECT_EQ(work->width, expected.width);
  EXPECT_EQ(work->height, expected.height);

  // 1e9 would fit an int, unlike the 3e9 among the sizes, so this case needs a real bound on
  // positions and not just a check before the cast.
  for (const Value& bad : {Value(Value::Map{{"x", std::nan("")}, {"y", 0.0}}),
                           Value(Value::Map{{"x", 0.0}, {"y", 1e9}}), Value(Value::Map{{"x", "1"}, {"y", 0}}),
                           Value()}) {
    const MethodResponse r = call("setPosition", bad);
    EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
    EXPECT_EQ(r.errorCode(), "bad_arguments");
  }
  EXPECT_EQ(call("setPosition", Value::Map{{"x", int64_t{10}}, {"y", 20.0}}).kind(), MethodResponse::Kind::success);
}

TEST_F(WindowManagerPluginTest, BringingForwardWithoutOptionsKeepsColourAndTaskbar) {
  std::vector<std::string> names;
  auto recorder = embedder::MethodChannel::create(host_->view->messenger(), kWindowManagerChannel);
  recorder->setHandler([&](embedder::MethodCall& c) {
    names.push_back(c.name());
    c.respond(MethodResponse::success());
  });
  // Both pointers may be null: without options the title bar, size, colour and task-bar calls are
  // left out, and without a continuation nothing is run at the end.
  WindowManager::instance().waitUntilReadyToShow(nullptr, nullptr);
  recorder->setHandler(nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"unfullscreen", "unmaximize", "restore"}));
}

}  // namespace
}  // namespace moravin
