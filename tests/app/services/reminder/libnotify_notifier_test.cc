// Real libnotify against the fake daemon on a private bus: what reaches the daemon, the
// replaced bubble, the escaped body, a hung daemon and one that starts late; and the
// reminder scheduler ringing two events at once through it.
#include "services/reminder/libnotify_notifier.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "fakes/fake_notification_daemon.h"
#include "reminder_fixture.h"

namespace moravin {
namespace {

using test::FakeNotificationDaemon;
using namespace std::chrono_literals;

constexpr auto kWait = 20s;  // a bound for a stuck run, never a measured duration

ReminderNotification note(std::int64_t id, std::string body) {
  ReminderNotification n;
  n.id = id;
  n.title = "Moravin";
  n.body = std::move(body);
  n.iconPath = "/opt/moravin/data/assets/images/app_login_logo.png";
  return n;
}

class LibnotifyNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override { bus_ = FakeNotificationDaemon::privateBus(); }
  std::string bus_;
};

TEST_F(LibnotifyNotifierTest, ShowsTheReminderAndReplacesItsBubble) {
  FakeNotificationDaemon daemon(bus_, FakeNotificationDaemon::Mode::answer);
  ASSERT_TRUE(daemon.owned());
  {
    LibnotifyNotifier notifier("Moravin");
    notifier.show(note(7, "Buy milk & <eggs>"));
    ASSERT_EQ(notifier.waitForDone(1, kWait).shown, 1);
    notifier.show(note(7, "Buy bread"));
    notifier.show(note(8, "Call Anna"));
    ASSERT_EQ(notifier.waitForDone(3, kWait).shown, 3);
  }
  const auto calls = daemon.calls();
  ASSERT_EQ(calls.size(), 3u);
  const auto& first = calls[0];
  EXPECT_EQ(first.appName, "Moravin");
  EXPECT_EQ(first.summary, "Moravin");
  EXPECT_EQ(first.body, "Buy milk & <eggs>");  // this daemon shows plain text
  EXPECT_EQ(first.appIcon, "/opt/moravin/data/assets/images/app_login_logo.png");
  EXPECT_EQ(first.expireTimeout, 15000);
  EXPECT_TRUE(first.actions.empty());
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_FALSE(first.hints.contains("resident"));
  EXPECT_FALSE(first.hints.contains("transient"));
  EXPECT_EQ(calls[1].body, "Buy bread");
  EXPECT_EQ(calls[1].replacesId, first.id);  // the same event keeps its bubble
  EXPECT_EQ(calls[2].replacesId, 0u);
}

TEST_F(LibnotifyNotifierTest, EscapesTheBodyForADaemonThatReadsMarkup) {
  FakeNotificationDaemon daemon(bus_, FakeNotificationDaemon::Mode::answer, {"body", "body-markup"});
  LibnotifyNotifier notifier("Moravin");
  notifier.show(note(1, "<b>Tea</b> & cake"));
  ASSERT_EQ(notifier.waitForDone(1, kWait).shown, 1);
  ASSERT_EQ(daemon.calls().size(), 1u);
  EXPECT_EQ(daemon.calls()[0].body, "&lt;b&gt;Tea&lt;/b&gt; &amp; cake");
}

TEST_F(LibnotifyNotifierTest, AHungDaemonNeverHoldsUpTheCaller) {
  FakeNotificationDaemon daemon(bus_, FakeNotificationDaemon::Mode::hang);
  LibnotifyNotifier notifier("Moravin");
  notifier.show(note(1, "first"));
  ASSERT_TRUE(daemon.waitForCalls(1, kWait));
  // The daemon holds the call; the caller's loop keeps running and queues more.
  bool idleRan = false;
  g_idle_add(
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &idleRan);
  notifier.show(note(2, "second"));
  notifier.show(note(2, "second, edited"));  // replaces the queued one
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(idleRan);
  EXPECT_EQ(notifier.counts().shown, 0);

  daemon.release();
  ASSERT_EQ(notifier.waitForDone(2, kWait).shown, 2);
  const auto calls = daemon.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].body, "second, edited");
}

// A reminder no daemon took goes to the window instead, on the main loop; one the daemon
// showed does not.
TEST_F(LibnotifyNotifierTest, ADaemonThatStartsLateGetsTheNextReminder) {
  std::vector<ReminderNotification> inWindow;
  setReminderInWindow([&](const ReminderNotification& n) { inWindow.push_back(n); });
  struct Uninstall {
    ~Uninstall() { setReminderInWindow(nullptr); }
  } uninstall;
  LibnotifyNotifier notifier("Moravin");
  notifier.show(note(1, "nobody listens"));
  EXPECT_EQ(notifier.waitForDone(1, kWait).failed, 1);
  // Queued on this thread's loop before the failure was counted.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_EQ(inWindow.size(), 1u);
  EXPECT_EQ(inWindow[0].id, 1);
  EXPECT_EQ(inWindow[0].title, "Moravin");
  EXPECT_EQ(inWindow[0].body, "nobody listens");

  FakeNotificationDaemon daemon(bus_, FakeNotificationDaemon::Mode::answer);
  ASSERT_TRUE(daemon.owned());
  notifier.show(note(1, "now someone does"));
  EXPECT_EQ(notifier.waitForDone(2, kWait).shown, 1);
  ASSERT_EQ(daemon.calls().size(), 1u);
  EXPECT_EQ(daemon.calls()[0].body, "now someone does");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(inWindow.size(), 1u);
}

// Imported events are made within one second, so their ids differ only in the
// milliseconds: two of them at 09:00 are two bubbles, neither replacing the other.
class SchedulerOnTheDaemon : public test::ReminderFixture {};

TEST_F(SchedulerOnTheDaemon, TwoEventsAtTheSameMinuteGiveTwoBubbles) {
  FakeNotificationDaemon daemon(FakeNotificationDaemon::privateBus(), FakeNotificationDaemon::Mode::answer);
  ASSERT_TRUE(daemon.owned());
  auto notifier = std::make_shared<LibnotifyNotifier>("Moravin");
  desktopNotifier_ = notifier;
  put("event-20260311-070000-123-0", "2026-03-11", test::kOnce, 9, 0, {{0, 9, 0}}, "Standup");
  put("event-20260311-070000-456-0", "2026-03-11", test::kOnce, 9, 0, {{0, 9, 0}}, "Review");
  start();
  load();
  clock_.set(test::localAt(2026, 3, 11, 9));
  scheduler_->tick();
  ASSERT_EQ(notifier->waitForDone(2, kWait).shown, 2);
  const auto calls = daemon.calls();
  ASSERT_EQ(calls.size(), 2u);
  std::vector<std::string> bodies{calls[0].body, calls[1].body};
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"Review", "Standup"}));
  EXPECT_EQ(calls[0].replacesId, 0u);
  EXPECT_EQ(calls[1].replacesId, 0u);
  EXPECT_NE(calls[0].id, calls[1].id);
}

}  // namespace
}  // namespace moravin
