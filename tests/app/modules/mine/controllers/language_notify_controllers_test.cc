// The language choice and the reminder settings' controller without a display: what a
// choice stores and sends to a fake engine, the WeChat row as the account changes, the
// alarm switch and the rebuild after the permission query.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/event.h"
#include "framework/registry.h"
#include "modules/mine/controllers/language_chooser.h"
#include "modules/mine/controllers/notify_setting_controller.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/calendar/calendar_config_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Exercises the language choice and the reminder settings over real config, secret and auth
// services, with a fake engine that logs the calls it receives. Language tests build a
// LanguageService over choice_, pass it to LanguageChooser::choose() and then compare the stored
// weekday with the logged engine call. Reminder tests put a NotifySettingController into the
// registry, change the account or a setting, and count its update signals. Some updates are
// counted only after the main loop has run, while the permission answer is expected to update at
// once.
class LanguageNotifyTest : public ::testing::Test {
 protected:
  // Runs once before the first fixture object is built, so the variable is already set when the
  // secrets_ member is constructed.
  static void SetUpTestSuite() {
    // No session bus: the secret store keeps cookies in memory at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
  }
  void SetUp() override {
    SharedPref::box().write("current_language", "en");
    // Drops what the engine logged while the members were built, so a test starts with an empty
    // log.
    engine_.clearLog();
  }
  void TearDown() override {
    // The controllers in the registry were given config_ and auth_, so they are removed while
    // those members still exist.
    Registry::instance().clear();
    SharedPref::resetForTest();
  }
  // An absent key comes back as null JSON, which differs from a stored false or 0.
  static PrefBox::Json stored(const std::string& key) {
    const auto* v = SharedPref::box().read(key);
    return v ? *v : PrefBox::Json();
  }
  // A language service over its own stored choice and the given desktop locale.
  LanguageService languageOn(std::string desktop) {
    // The choice is kept in choice_ and not in the shared store. The service's callbacks capture
    // the fixture, so it must not outlive the test.
    return LanguageService({[this] { return choice_; }, [this](const std::string& v) { choice_ = v; }},
                           [desktop] { return desktop; });
  }
  void account(const std::string& cookie, bool wechat) {
    Account a;
    a.loginType = 1;
    a.uMid = "mid-1";
    a.cookie = cookie;
    a.isWechatsub = wechat;
    auth_.setCurrentAccount(a);
  }

  test::ScopedFakeOrlenta engine_;
  CalendarConfigService config_;
  SecretStore secrets_{std::chrono::milliseconds(200)};
  Event bus_;
  // Takes secrets_ and bus_, so it must stay declared below them: members are built in declaration
  // order and destroyed in reverse.
  AuthService auth_{secrets_, bus_};
  std::string choice_;
};

TEST_F(LanguageNotifyTest, EveryLanguageChoiceResetsTheFirstWeekday) {
  const struct {
    const char* name;
    const char* desktop;
    const char* code;
    const char* language;  // product code after the switch
    int storedWeekday;     // 1 Monday .. 7 Sunday
    // The engine numbers Sunday 0 while the store uses 7; Monday is 1 in both. An English choice
    // therefore stores 7 and sends 0.
    const char* engineCall;
  } kCases[] = {
      {"English starts on Sunday", "zh_CN.UTF-8", "en", "usa", 7, "SetStartDayOfWeek(0)"},
      {"Simplified Chinese starts on Monday", "en_US.UTF-8", "zh_CN", "chs", 1, "SetStartDayOfWeek(1)"},
      {"Traditional Chinese starts on Monday", "en_US.UTF-8", "zh_TW", "cht", 1, "SetStartDayOfWeek(1)"},
      {"Auto on a Korean desktop starts on Sunday", "ko_KR.UTF-8", "", "kor", 7, "SetStartDayOfWeek(0)"},
      {"Auto on an unsupported desktop is English", "fr_FR.UTF-8", "", "usa", 7, "SetStartDayOfWeek(0)"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    LanguageService language = languageOn(k.desktop);
    // A weekday of the user's own (Wednesday) is replaced, whatever it was.
    config_.startDayOfWeek(ECalendarWeek::wednesday);
    // Setting Wednesday may reach the engine too; clearing here leaves just the calls made by
    // choose() for the exact comparison below.
    engine_.clearLog();
    int switches = 0;
    // Connected after the service is built and before the choice, so the one expected signal
    // belongs to the choice itself.
    language.signalLocaleChanged().connect([&] { ++switches; });
    LanguageChooser::choose(language, config_, k.code);
    EXPECT_EQ(choice_, k.code);
    EXPECT_EQ(language.getZQLanguageCode(), k.language);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(stored(CalendarConfigService::kStartDayOfWeek), k.storedWeekday);
    EXPECT_EQ(engine_.logOf("SetStartDayOfWeek"), std::vector<std::string>{k.engineCall});
  }
}

// The first choice stores 7, the setter then replaces it with Wednesday, and choosing the same
// language must bring back 7. A shortcut for an unchanged language inside choose() would break
// this.
TEST_F(LanguageNotifyTest, ChoosingTheShownLanguageAgainStillResetsTheWeek) {
  LanguageService language = languageOn("en_US.UTF-8");
  LanguageChooser::choose(language, config_, "en");
  config_.startDayOfWeek(ECalendarWeek::wednesday);
  LanguageChooser::choose(language, config_, "en");
  EXPECT_EQ(stored(CalendarConfigService::kStartDayOfWeek), 7);
}

TEST_F(LanguageNotifyTest, MarkedLanguageIsTheFirstEqualCode) {
  EXPECT_EQ(LanguageChooser::selectedIndex(""), 0u) << "nothing stored marks Auto";
  EXPECT_EQ(LanguageChooser::selectedIndex("en"), 1u);
  EXPECT_EQ(LanguageChooser::selectedIndex("ko"), 4u);
  EXPECT_EQ(LanguageChooser::selectedIndex("fr"), std::nullopt) << "a code outside the list marks none";
}

TEST_F(LanguageNotifyTest, WechatRowFollowsTheAccountAtOnce) {
  auto& c = Registry::instance().put(std::make_unique<NotifySettingController>(config_, &auth_, nullptr));
  int updates = 0;
  c.signalUpdate().connect([&] { ++updates; });
  // The steps build on each other: the account set in one stays current for the next, so their
  // order matters. The last one keeps isWechatsub true with no cookie and expects false, so the
  // flag alone does not open the row.
  const struct {
    const char* name;
    std::function<void()> change;
    bool shownInEnglish;
    bool opened;
  } kSteps[] = {
      {"nobody signed in", [] {}, false, false},
      {"sign-in without WeChat", [&] { account("sid=1", false); }, false, false},
      {"refreshed flag: following", [&] { account("sid=1", true); }, true, true},
      {"sign-out keeps the flag but not the row", [&] { account("", true); }, false, false},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    // Reset before the change, so each step counts its own updates.
    updates = 0;
    step.change();
    test::pumpPending();
    EXPECT_EQ(c.showsWechatRow("usa"), step.shownInEnglish);
    EXPECT_TRUE(c.showsWechatRow("chs")) << "Chinese always shows the row";
    EXPECT_EQ(c.wechatOpened(), step.opened);
    // The first step changes no account, so no update count is required of it.
    if (std::string(step.name) != "nobody signed in") EXPECT_EQ(updates, 1);
  }
}

TEST_F(LanguageNotifyTest, AlarmSwitchStoresAndRebuildsOnce) {
  auto& c = Registry::instance().put(std::make_unique<NotifySettingController>(config_, &auth_, nullptr));
  EXPECT_TRUE(c.notifyPlayAlarm()) << "on while nothing is stored";
  int updates = 0;
  c.signalUpdate().connect([&] { ++updates; });
  c.setNotifyPlayAlarm(false);
  EXPECT_EQ(stored("notify_play_alarm"), false);
  // Together with the alarm write this makes two changes before the loop runs, and they must merge
  // into one update.
  config_.calendarTextSize(18);  // a second write in the same turn
  test::pumpPending();
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(c.notifyPlayAlarm());
}

TEST_F(LanguageNotifyTest, RebuildsOnlyOnceThePermissionQueryAnswered) {
  // Keeps the completion callbacks instead of answering them, so the test decides when, and in
  // which order relative to removal, each answer arrives.
  std::vector<std::function<void(bool)>> asked;
  auto check = [&](std::function<void(bool)> done) { asked.push_back(std::move(done)); };
  int updates = 0;
  auto owned = std::make_unique<NotifySettingController>(config_, &auth_, check);
  // Connected before the controller enters the registry, so an update sent too early, during the
  // start, would be counted and fail the zero check.
  owned->signalUpdate().connect([&] { ++updates; });
  auto& c = Registry::instance().put(std::move(owned));
  ASSERT_EQ(asked.size(), 1u) << "the start asks once";
  EXPECT_EQ(updates, 0);
  asked[0](false);
  // No loop run comes before this check: the answer itself has to trigger the update.
  EXPECT_EQ(updates, 1);
  c.updateSetting();
  ASSERT_EQ(asked.size(), 2u);
  // From here c refers to a removed controller and must not be used. The second callback is still
  // held in asked, and calling it must have no effect.
  Registry::instance().remove<NotifySettingController>();
  asked[1](false);  // answered after the page closed: nothing to rebuild
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace moravin
