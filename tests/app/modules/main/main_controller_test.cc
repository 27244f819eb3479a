// The main shell's controller and the splash decision, with every service replaced
// by recording hooks.
#include "modules/main/controllers/main_controller.h"

#include <gtest/gtest.h>

#include "framework/event.h"
#include "framework/registry.h"
#include "modules/main/controllers/splash_flow.h"
#include "services/auth/user_event.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Drives the main controller and the splash decision and checks which hooks run, in what order and
// how often. The hooks are shared static state, so a test that relies on them installs its own set
// before the first event. Each recording hook appends its name to one list, so a single comparison
// covers order, count and absence. Socket events go straight to the controller, while sign-in
// events cross the bus and need the main loop pumped. The splash cases hold both completion
// callbacks back and release them by hand, to look at the route between the steps.
struct Recorder {
  std::vector<std::string> calls;
  MainController::Hooks hooks() {
    MainController::Hooks h;
    // The name is copied into the inner closure, which runs after rec has returned; the recorder
    // is held by pointer only.
    auto rec = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
    h.openWs = rec("openWs");
    h.closeWs = rec("closeWs");
    h.signOut = rec("signOut");
    h.updateUserInfo = rec("updateUserInfo");
    h.sendInstallStat = rec("install");
    h.sendStartStat = rec("start");
    h.requestHolidays = rec("holidays");
    h.onMainReady = [this](void*) { calls.push_back("mainReady"); };
    return h;
  }
};

TEST(MainController, LaunchTimeWorkRunsOnceOnFirstConnect) {
  Recorder r;
  MainController::hooks() = r.hooks();
  MainController c;
  // A "false" must not use up the single run: the first "true" after it still does the work.
  c.onWsEvent("connect", "false");
  EXPECT_TRUE(r.calls.empty());
  c.onWsEvent("connect", "true");
  c.onWsEvent("connect", "true");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"install", "start", "holidays", "mainReady"}));
  EXPECT_TRUE(c.statSent());
}

TEST(MainController, GroupChangesSignOutAtOnceReloginAfterDelay) {
  Recorder r;
  MainController::hooks() = r.hooks();
  MainController c;
  c.onWsEvent("groupinfo", "addingroup");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"signOut"}));
  r.calls.clear();
  c.onWsEvent("groupinfo", "namechanged");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"updateUserInfo"}));
  r.calls.clear();
  c.onWsEvent("relogin", "");
  EXPECT_TRUE(r.calls.empty()) << "relogin waits 500 ms";
  EXPECT_TRUE(test::pumpUntil([&] { return !r.calls.empty(); }));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"signOut"}));
}

TEST(MainController, SignInOpensAndSignOutClosesTheSocket) {
  Recorder r;
  MainController::hooks() = r.hooks();
  // Owned by the registry, so that remove() below can close it while the test goes on.
  Registry::instance().put(std::make_unique<MainController>());
  Event::to().fire(UserEvent{UserEventState::login});
  Event::to().fire(UserEvent{UserEventState::logout});
  EXPECT_TRUE(r.calls.empty()) << "the bus delivers on a later turn";
  EXPECT_TRUE(test::pumpUntil([&] { return r.calls.size() == 2; }));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"openWs", "closeWs"}));
  Registry::instance().remove<MainController>();
  Event::to().fire(UserEvent{UserEventState::login});
  // Without these turns the count would still be 2 even if the removed controller were listening.
  test::pumpPending();
  EXPECT_EQ(r.calls.size(), 2u) << "a closed controller hears nothing";
}

TEST(MainController, PageIndexRebuildsOnlyForValidTabs) {
  MainController c;
  int updates = 0;
  c.signalUpdate().connect([&] { ++updates; });
  c.setPageIndex(2);
  // 7 and -1 lie on either side of the valid range; both are dropped without a signal.
  c.setPageIndex(7);
  c.setPageIndex(-1);
  EXPECT_EQ(c.pageIndex(), 2);
  EXPECT_EQ(updates, 1);
}

// One true flag is enough for "/"; only three false ones lead to "/login".
struct SplashCase {
  const char* name;
  bool cookie, items, events;
  const char* route;
};

TEST(SplashFlow, DecidesAfterTheAccountAndTheDataServicesLoaded) {
  const SplashCase cases[] = {{"signed in", true, false, false, "/"},
                              {"local items", false, true, false, "/"},
                              {"local events", false, false, true, "/"},
                              {"nothing", false, false, false, "/login"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool accountLoaded = false;
    bool loaded = false;
    std::function<void()> finishAccount;
    std::function<void()> finishLoad;
    SplashFlow::Hooks h;
    // The cookie is known only once the secret storage answered.
    h.loadAccount = [&](std::function<void()> done) { finishAccount = std::move(done); };
    // Asked before the account has loaded, this says no, and the "signed in" row would end at
    // "/login".
    h.hasCookie = [&] { return accountLoaded && c.cookie; };
    // Records become visible only when the load completes.
    h.isUnauthItemsExist = [&] { return loaded && c.items; };
    h.isUnauthEventsExist = [&] { return loaded && c.events; };
    h.initCalendarService = [&](std::function<void()> done) { finishLoad = std::move(done); };
    SplashFlow::hooks() = h;
    std::string route;
    SplashFlow::run([&](const std::string& r) { route = r; });
    ASSERT_TRUE(finishAccount);
    EXPECT_FALSE(finishLoad) << "the data services load for the account once it is known";
    accountLoaded = true;
    finishAccount();
    ASSERT_TRUE(finishLoad);
    EXPECT_EQ(route, "") << "no decision before the records are loaded";
    // Set first, as the decision falls inside finishLoad(): the route is read right after it, with
    // no loop turn between.
    loaded = true;
    finishLoad();
    EXPECT_EQ(route, c.route);
  }
  // The installed hooks refer to locals of the last pass, which are gone by now.
  SplashFlow::hooks() = {};
}

}  // namespace
}  // namespace moravin
