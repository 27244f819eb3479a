// The settings controllers without a display: what each choice writes to the store and
// sends to a fake engine, the rows' texts, the tone and auto-delay rules and the dialog's
// page state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/registry.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
#include "modules/mine/controllers/cell_setting_controller.h"
#include "modules/mine/controllers/setting_controller.h"
#include "services/calendar/calendar_config_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Checks the settings controllers by calling a choice and then reading both the store and the fake
// engine's call log. The calendar and cell controllers live in the registry and share config_, so
// a value set through config_ directly is seen by the controller and the other way round. Sound,
// upload and sign-in are replaced by callbacks in Deps. Update signals of the calendar controller
// are counted after the main loop has run, those of the dialog controller at once.
class SettingControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box().write("current_language", "en");
    engine_.clearLog();
  }
  void TearDown() override {
    // The controllers work on config_, so they go before the fixture's members are destroyed.
    Registry::instance().clear();
    SharedPref::resetForTest();
  }
  static PrefBox& box() { return SharedPref::box(); }
  // The stored value of `key` (null when absent).
  static PrefBox::Json stored(const std::string& key) {
    const auto* v = box().read(key);
    return v ? *v : PrefBox::Json();
  }
  // A value that the start is meant to read must be written to the store before this call.
  CalendarSettingController& calendar() {
    return Registry::instance().put(std::make_unique<CalendarSettingController>(config_));
  }

  test::ScopedFakeOrlenta engine_;
  CalendarConfigService config_;
};

TEST_F(SettingControllersTest, StoredFixingIsRewrittenToEntireWhenTheControllerStarts) {
  // Written before the controller exists, because the rewrite from 2 to 3 happens as it starts.
  // The engine must be told exactly once.
  box().write(CalendarConfigService::kDispMonth, 2);
  auto& c = calendar();
  EXPECT_EQ(stored(CalendarConfigService::kDispMonth), 3);
  EXPECT_EQ(engine_.logOf("SetDispMonth"), std::vector<std::string>{"SetDispMonth(3)"});
  EXPECT_EQ(c.getDispMonthString(), "Entire months");
  EXPECT_TRUE(c.isEntire());
  c.chooseDispMonth(1);
  EXPECT_FALSE(c.isEntire());
}

TEST_F(SettingControllersTest, RowsClampThePassedWeeks) {
  auto& c = calendar();
  // The largest choice for passed weeks is the row count minus two: two rows offer just 0, three
  // offer 0 and 1, six offer 0 to 4. With three rows a stored 3 therefore drops to 1, while with
  // six rows it stays.
  const struct {
    const char* name;
    int passedBefore;
    int rows;
    int passedAfter;
    std::vector<std::string> options;
  } kCases[] = {{"two rows", 0, 2, 0, {"0"}},
                {"three rows clamp", 3, 3, 1, {"0", "1"}},
                {"six rows keep", 3, 6, 3, {"0", "1", "2", "3", "4"}}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    // Goes back to eight rows first, so the small row count of the previous case is not in force
    // when the passed weeks are set.
    config_.maxRow(8);
    config_.passedWeeks(k.passedBefore);
    engine_.clearLog();
    c.chooseMaxRow(k.rows);
    EXPECT_EQ(config_.passedWeeks(), k.passedAfter);
    EXPECT_EQ(c.passedWeeksItems(), k.options);
    // The engine hears about passed weeks only if the clamp changed them: once for 3 to 1, not at
    // all for 0 to 0 or 3 to 3.
    EXPECT_EQ(engine_.logOf("SetPassedWeeks").size(), k.passedBefore == k.passedAfter ? 0u : 1u);
  }
}

TEST_F(SettingControllersTest, StartDayAndRestDays) {
  auto& c = calendar();
  // Three numberings meet here: the choice is a position counted from Monday as 0, so Sunday is 6;
  // the store holds 7 and the engine gets 0.
  c.chooseStartDay(6);
  EXPECT_EQ(engine_.logOf("SetStartDayOfWeek"), std::vector<std::string>{"SetStartDayOfWeek(0)"});
  EXPECT_EQ(stored(CalendarConfigService::kStartDayOfWeek), 7);
  EXPECT_EQ(c.getStartDayOfWeekString(), "Sunday");
  EXPECT_EQ(c.getBreakDaysString(), "Sat,Sun");

  int rebuilds = 0;
  c.signalUpdate().connect([&] { ++rebuilds; });
  // Positions count from 0 and stored days from 1, so {4, 5} sets days 5 and 6. All seven days are
  // written, which is how days left out of the choice get cleared.
  c.confirmBreakDays({4, 5});  // Friday, Saturday
  EXPECT_EQ(engine_.logOf("SetBreakDayOfWeek").size(), 7u);
  for (int day = 1; day <= 7; ++day) {
    EXPECT_EQ(stored(CalendarConfigService::kBreakDayOfWeekPrefix + std::to_string(day)), day == 5 || day == 6)
        << day;
  }
  EXPECT_EQ(c.getBreakDaysString(), "Fri,Sat");
  test::pumpPending();
  EXPECT_EQ(rebuilds, 1) << "seven writes, one rebuild";
  // An empty choice is valid and leaves no rest day, with no fallback to Saturday and Sunday.
  c.confirmBreakDays({});
  EXPECT_EQ(c.getBreakDaysString(), "");
  EXPECT_EQ(c.breakDayPositions(), std::vector<int>{});
}

TEST_F(SettingControllersTest, DefaultTextColourStoresEmpty) {
  auto& c = calendar();
  // The alpha byte is not stored: 0xFF3D3D3D becomes "3D3D3D". Choosing no colour keeps the key
  // with an empty text, as stored() would give null for a removed key.
  c.chooseTextColor(Color(0xFF3D3D3D));
  EXPECT_EQ(stored(CalendarConfigService::kCalendarTextColor), "3D3D3D");
  c.chooseTextColor(std::nullopt);
  EXPECT_EQ(stored(CalendarConfigService::kCalendarTextColor), "");
  EXPECT_FALSE(CalendarSettingController::showsChineseRows("usa"));
  EXPECT_TRUE(CalendarSettingController::showsChineseRows("kor"));
}

TEST_F(SettingControllersTest, ToneIsStoredOnlyOncePlaybackStarted) {
  std::vector<std::string> played;
  bool starts = true;
  CellSettingController::Deps deps;
  // Captures starts by reference, so the test can make a later playback fail without building a
  // new controller.
  deps.play = [&](std::string_view file) {
    played.emplace_back(file);
    return starts;
  };
  auto& c = Registry::instance().put(std::make_unique<CellSettingController>(config_, deps));
  EXPECT_EQ(c.toneName(), "Ding");
  // A stored file name outside the tone list shows the default tone's name.
  box().write(CalendarConfigService::kCellCompleteToneSound, "unknown.ogg");
  EXPECT_EQ(c.toneName(), "Ding");
  c.chooseTone(1);
  EXPECT_EQ(played, std::vector<std::string>{"drop.wav"});
  EXPECT_EQ(stored(CalendarConfigService::kCellCompleteToneSound), "drop.wav");
  EXPECT_EQ(c.toneName(), "Drop");
  starts = false;
  // The store keeps the tone of the last playback that started.
  c.chooseTone(2);
  EXPECT_EQ(stored(CalendarConfigService::kCellCompleteToneSound), "drop.wav") << "failed playback stores nothing";
}

TEST_F(SettingControllersTest, AutoDelayUploadsOnlyWhileSignedIn) {
  std::vector<std::string> uploads;
  bool signedIn = true;
  CellSettingController::Deps deps;
  deps.uploadAutoDelay = [&](const std::string& v) { uploads.push_back(v); };
  deps.signedIn = [&] { return signedIn; };
  auto& c = Registry::instance().put(std::make_unique<CellSettingController>(config_, deps));
  c.setAutoDelay(true);
  c.setAutoDelay(false);
  // The third change is stored locally but not uploaded: three calls give two uploads, and the
  // setting still ends as true. The sign-in state is asked at each change and not remembered from
  // the start.
  signedIn = false;
  c.setAutoDelay(true);
  EXPECT_EQ(uploads, (std::vector<std::string>{"true", "false"}));
  EXPECT_TRUE(config_.cellTaskAutoDelay());
}

TEST_F(SettingControllersTest, DialogHighlightsTheOpenedPageAndIgnoresItsOwnItem) {
  SettingController c;
  EXPECT_EQ(c.pageUri(), "/accountset");
  EXPECT_EQ(c.selectedIndex(), 0u);
  c.setPageUri("/calendarset");
  EXPECT_EQ(c.selectedIndex(), 2u);
  int updates = 0;
  c.signalUpdate().connect([&] { ++updates; });
  // Index 2 is the page already open, so the tap is refused and sends no update. Index 1 moves to
  // another page and updates once, and 99 is refused as out of range.
  EXPECT_FALSE(c.tap(2));
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(c.tap(1));
  EXPECT_EQ(c.pageUri(), "/theme");
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(c.tap(99));
}

}  // namespace
}  // namespace moravin
