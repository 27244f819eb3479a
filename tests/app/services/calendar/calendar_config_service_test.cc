// The calendar settings: defaults of an empty store, the engine pushes at start and from
// the grid setters, tolerant reading of bad stored values, colours and the settings import.
#include "services/calendar/calendar_config_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/theme/zq_colors.h"
#include "services/calendar/model/calendar_week.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

// Runs the settings service between the shared store and a fake engine that logs each call as
// text, such as "SetMaxRow(5)". Tests compare what was stored, what was sent and how many update
// signals came.
class CalendarConfigServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language and theme are pinned because defaults depend on them: the first weekday and the
    // week number rule follow the language, and unset colours come from the theme.
    box().write("current_language", "zh_CN");
    box().write("theme_mode", "light");
    notices_ = 0;
    config_.signalUpdate().connect([this] { ++notices_; });
    // Drops whatever was logged during construction, so each test sees only the calls it causes.
    engine_.clearLog();
  }
  // The store is shared by the whole process; without the reset, values written by one test would
  // change the defaults seen by the next.
  void TearDown() override { SharedPref::resetForTest(); }

  static PrefBox& box() { return SharedPref::box(); }
  static Color theme(const char* name) { return ZQColors::resolve(name, false, 1); }

  // Declared before config_, so the fake is in place when the service is built and is destroyed
  // after it.
  test::ScopedFakeOrlenta engine_;
  CalendarConfigService config_;
  int notices_ = 0;
};

TEST_F(CalendarConfigServiceTest, AnEmptyStoreGivesTheDefaults) {
  EXPECT_EQ(config_.dipsMonth(), EDispMonth::entire);
  EXPECT_EQ(config_.maxRow(), 5);
  EXPECT_EQ(config_.passedWeeks(), 1);
  EXPECT_EQ(config_.startDayOfWeek(), ECalendarWeek::monday);
  EXPECT_EQ(config_.startWeekNumber(), 1);
  EXPECT_TRUE(config_.showBreakDayOfWeek());
  // Weekdays are numbered 1 for Monday to 7 for Sunday; with nothing stored, 6 and 7 are the break
  // days.
  EXPECT_EQ(config_.getWorkdays(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(config_.isBreakDayOfWeek(ECalendarWeek::saturday));
  EXPECT_FALSE(config_.isBreakDayOfWeek(ECalendarWeek::friday));
  for (const bool on : {config_.showLunar(), config_.show24SolarTerms(), config_.showFestival(), config_.showHoilday(),
                        config_.showWeekNumber(), config_.autoSize(), config_.showTableBorder(),
                        config_.showEventIcon(), config_.listSortDown(), config_.cellTodoMode(),
                        config_.cellCompleteSort(), config_.cellCompleteTone(), config_.cellAutoFocus(),
                        config_.notifyPlayAlarm()}) {
    EXPECT_TRUE(on);
  }
  for (const bool off : {config_.hideMonthInterval(), config_.calendarTextBold(), config_.cellFullDisplay(),
                         config_.cellShowIndex(), config_.cellTaskAutoDelay(), config_.autoImportSyscal()}) {
    EXPECT_FALSE(off);
  }
  EXPECT_EQ(config_.calendarTextSize(), 15);
  EXPECT_EQ(config_.cellTextSize(), 14);
  EXPECT_EQ(config_.viewMode(), EViewMode::grid);
  EXPECT_EQ(config_.cellCompleteToneSound(), "ding.mp3");
  EXPECT_DOUBLE_EQ(config_.widgetWeekBgOpacity(), 0.9);
  EXPECT_EQ(config_.calendarTextColor(), theme("textCalendar"));
  EXPECT_EQ(config_.cellTextColor(), theme("textCalendar"));
  EXPECT_EQ(config_.widgetTodayTextColor(), theme("textPowerful"));
  EXPECT_EQ(config_.widgetCalendarBgColor(), theme("scaffoldBg"));
  EXPECT_EQ(config_.widgetWeekPrimaryColor(), theme("primary"));
  // The key is a text of five flags. The first follows showLunar, as the test of the grid setters
  // shows.
  EXPECT_EQ(config_.getConfigKey(), "[true-true-true-true-true]");
  EXPECT_FALSE(box().contains(CalendarConfigService::kMaxRow)) << "reading writes nothing back";
}

TEST_F(CalendarConfigServiceTest, StartDayDefaultsFollowTheLanguage) {
  const struct {
    const char* language;
    ECalendarWeek start;
    const char* sent;
  } kCases[] = {{"en", ECalendarWeek::sunday, "SetStartDayOfWeek(0)"},
                {"ko", ECalendarWeek::sunday, "SetStartDayOfWeek(0)"},
                {"zh_CN", ECalendarWeek::monday, "SetStartDayOfWeek(1)"},
                {"zh_TW", ECalendarWeek::monday, "SetStartDayOfWeek(1)"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    // No restart is needed: the default is worked out from the language at the time of the call.
    // It works across the cases because neither the getter nor initConfig stores the default, or
    // the first "en" case would fix Sunday for the rest.
    box().write("current_language", c.language);
    engine_.clearLog();
    EXPECT_EQ(config_.startDayOfWeek(), c.start);
    ASSERT_TRUE(config_.initConfig());
    EXPECT_EQ(engine_.logOf("SetStartDayOfWeek"), std::vector<std::string>{c.sent});
  }
}

TEST_F(CalendarConfigServiceTest, InitConfigPushesEveryGridOptionInOrder) {
  ASSERT_TRUE(config_.initConfig());
  // The week number rule goes first. Break days go out from Monday to Sunday, so Sunday comes last
  // and is sent as 0 instead of 7, with 1 marking a break day.
  const std::vector<std::string> expected = {
      "SetWeekNumberCalcType(2)", "SetShowMonthInterval(0)", "SetDispMonth(3)",       "SetMaxRow(5)",
      "SetPassedWeeks(1)",        "SetStartDayOfWeek(1)",    "SetStartWeekNumber(1)", "SetShowBreakDayOfWeek(1)",
      "SetBreakDayOfWeek(1,0)",   "SetBreakDayOfWeek(2,0)",  "SetBreakDayOfWeek(3,0)", "SetBreakDayOfWeek(4,0)",
      "SetBreakDayOfWeek(5,0)",   "SetBreakDayOfWeek(6,1)",  "SetBreakDayOfWeek(0,1)"};
  EXPECT_EQ(engine_.log, expected);

  // Only Simplified Chinese counts weeks from 1 January; the others count ISO weeks, sent
  // all the same, since the engine keeps the rule it had before.
  box().write("current_language", "zh_TW");
  engine_.clearLog();
  ASSERT_TRUE(config_.initConfig());
  EXPECT_EQ(engine_.logOf("SetWeekNumberCalcType"), std::vector<std::string>{"SetWeekNumberCalcType(1)"});
  EXPECT_EQ(engine_.log.front(), "SetWeekNumberCalcType(1)");
}

TEST_F(CalendarConfigServiceTest, GridSettersPushToTheEngineBeforeStoring) {
  std::vector<std::string> seenAtNotice;
  // Copies the log at the moment of the signal, so a push made only after the signal would be
  // missing from the copy. Later setters overwrite it, which is why it is checked right after the
  // first one.
  config_.signalUpdate().connect([&] { seenAtNotice = engine_.log; });
  ASSERT_TRUE(config_.startDayOfWeek(ECalendarWeek::sunday));
  // Two numberings meet here: the store holds Sunday as 7, while the engine gets 0.
  EXPECT_EQ(box().get<int>(CalendarConfigService::kStartDayOfWeek), 7) << "stored as the weekday value";
  EXPECT_EQ(seenAtNotice, std::vector<std::string>{"SetStartDayOfWeek(0)"}) << "sent first, as the engine weekday";
  EXPECT_EQ(config_.startDayOfWeek(), ECalendarWeek::sunday);

  ASSERT_TRUE(config_.dipsMonth(EDispMonth::floating));
  ASSERT_TRUE(config_.maxRow(3));
  ASSERT_TRUE(config_.passedWeeks(0));
  ASSERT_TRUE(config_.startWeekNumber(9));
  ASSERT_TRUE(config_.showBreakDayOfWeek(false));
  // One call per setter in calling order, with nothing else resent; the six signals counted below
  // match the six setters.
  EXPECT_EQ(engine_.log, (std::vector<std::string>{"SetStartDayOfWeek(0)", "SetDispMonth(1)", "SetMaxRow(3)",
                                                   "SetPassedWeeks(0)", "SetStartWeekNumber(9)",
                                                   "SetShowBreakDayOfWeek(0)"}));
  EXPECT_EQ(config_.dipsMonth(), EDispMonth::floating);
  EXPECT_EQ(config_.maxRow(), 3);
  EXPECT_EQ(config_.passedWeeks(), 0);
  EXPECT_EQ(config_.startWeekNumber(), 9);
  EXPECT_FALSE(config_.showBreakDayOfWeek());
  EXPECT_EQ(notices_, 6);

  // Stored-only settings notify too and never reach the engine.
  config_.showLunar(false);
  config_.cellTextSize(18);
  EXPECT_EQ(notices_, 8);
  EXPECT_EQ(engine_.log.size(), 6u);
  EXPECT_EQ(config_.getConfigKey(), "[false-true-true-true-true]");
}

TEST_F(CalendarConfigServiceTest, AnUnreachableEngineStoresNothing) {
  // Makes this one engine function unavailable. The setter pushes first and stores only on
  // success, so a failed push leaves neither a stored value nor a signal.
  engine_.missingExports = {"SetMaxRow"};
  EXPECT_FALSE(config_.maxRow(7));
  EXPECT_FALSE(box().contains(CalendarConfigService::kMaxRow));
  EXPECT_EQ(notices_, 0);
  std::string error;
  EXPECT_FALSE(config_.initConfig(&error));
  // The error text has to name the function that failed.
  EXPECT_NE(error.find("SetMaxRow"), std::string::npos) << error;
}

// Damaged values in the store read as defaults or are clamped; start-up still pushes
// usable options.
TEST_F(CalendarConfigServiceTest, BadStoredValuesReadAsDefaultsOrClamped) {
  // Holds the raw stored value and a reader that returns int, so enums and plain numbers share one
  // table.
  struct Case {
    const char* name;
    const char* key;
    PrefBox::Json stored;
    std::function<int()> read;
    int expected;
  };
  // Unknown enum values and wrong types read as the default, while numbers out of range are
  // clamped: 400 rows give 50 and 0 rows give 1. A number that does not fit an int is not clamped,
  // so 1e12 rows give the default 5 and not 50.
  const Case kCases[] = {
      {"unknown display mode", CalendarConfigService::kDispMonth, 9, [&] { return int(config_.dipsMonth()); }, 3},
      {"display mode as text", CalendarConfigService::kDispMonth, "2", [&] { return int(config_.dipsMonth()); }, 3},
      {"unknown view mode", CalendarConfigService::kViewMode, 0, [&] { return int(config_.viewMode()); }, 1},
      {"weekday 0", CalendarConfigService::kStartDayOfWeek, 0, [&] { return int(config_.startDayOfWeek()); }, 1},
      {"weekday 8", CalendarConfigService::kStartDayOfWeek, 8, [&] { return int(config_.startDayOfWeek()); }, 1},
      {"weekday text", CalendarConfigService::kStartDayOfWeek, "x", [&] { return int(config_.startDayOfWeek()); }, 1},
      {"no rows", CalendarConfigService::kMaxRow, 0, [&] { return config_.maxRow(); }, 1},
      {"negative rows", CalendarConfigService::kMaxRow, -4, [&] { return config_.maxRow(); }, 1},
      {"too many rows", CalendarConfigService::kMaxRow, 400, [&] { return config_.maxRow(); }, 50},
      {"rows beyond int", CalendarConfigService::kMaxRow, 1e12, [&] { return config_.maxRow(); }, 5},
      {"negative passed weeks", CalendarConfigService::kPassedWeeks, -2, [&] { return config_.passedWeeks(); }, 0},
      {"tiny day numbers", CalendarConfigService::kCalendarTextSize, 2, [&] { return config_.calendarTextSize(); }, 10},
      {"huge day numbers", CalendarConfigService::kCalendarTextSize, 90, [&] { return config_.calendarTextSize(); }, 20},
      {"zero item text", CalendarConfigService::kCellTextSize, 0, [&] { return config_.cellTextSize(); }, 8},
      {"huge item text", CalendarConfigService::kCellTextSize, 300, [&] { return config_.cellTextSize(); }, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    box().write(c.key, c.stored);
    EXPECT_EQ(c.read(), c.expected);
    // Keeps one damaged value in the store at a time, so no case can affect another.
    box().remove(c.key);
  }
  box().write(CalendarConfigService::kWidgetTodayBgOpacity, 7.5);
  EXPECT_DOUBLE_EQ(config_.widgetTodayBgOpacity(), 1.0);
  // A whole number is accepted for the opacity too, then clamped into 0.0 to 1.0.
  box().write(CalendarConfigService::kWidgetTodayBgOpacity, -1);
  EXPECT_DOUBLE_EQ(config_.widgetTodayBgOpacity(), 0.0);

  // The same rules have to hold on the way to the engine: 77 is sent as 3, 0 rows as 1, and
  // weekday 12 as Monday, the default for zh_CN.
  box().write(CalendarConfigService::kDispMonth, 77);
  box().write(CalendarConfigService::kMaxRow, 0);
  box().write(CalendarConfigService::kStartDayOfWeek, 12);
  ASSERT_TRUE(config_.initConfig());
  EXPECT_EQ(engine_.logOf("SetDispMonth"), std::vector<std::string>{"SetDispMonth(3)"});
  EXPECT_EQ(engine_.logOf("SetMaxRow"), std::vector<std::string>{"SetMaxRow(1)"});
  EXPECT_EQ(engine_.logOf("SetStartDayOfWeek"), std::vector<std::string>{"SetStartDayOfWeek(1)"});
}

TEST_F(CalendarConfigServiceTest, WorkdaysAndWeekdayConversions) {
  for (int n = 1; n <= 7; ++n) box().write(CalendarConfigService::kBreakDayOfWeekPrefix + std::to_string(n), true);
  EXPECT_TRUE(config_.getWorkdays().empty());
  // The keys are spelled out to pin their stored form. Were the prefix to change, these writes
  // would miss and the workdays would stay empty.
  box().write("calendar_break_day_of_week_3", false);
  box().write("calendar_break_day_of_week_7", false);
  EXPECT_EQ(config_.getWorkdays(), (std::vector<int>{3, 7}));

  // The engine counts 0 to 6 from Sunday and the store 1 to 7 from Monday, so only Sunday differs,
  // 0 against 7. Hence 0 is valid for this function but not for getByValue below.
  EXPECT_EQ(calendarWeekByNativeValue(0), ECalendarWeek::sunday);
  EXPECT_EQ(calendarWeekByNativeValue(6), ECalendarWeek::saturday);
  EXPECT_EQ(calendarWeekByNativeValue(1), ECalendarWeek::monday);
  EXPECT_FALSE(calendarWeekByNativeValue(-1).has_value());
  EXPECT_EQ(toNativeWeekday(ECalendarWeek::sunday), 0);
  EXPECT_EQ(toNativeWeekday(ECalendarWeek::saturday), 6);
  EXPECT_FALSE(getByValue<ECalendarWeek>(0).has_value());
  EXPECT_FALSE(getByValue<EDispMonth>(4).has_value());
}

TEST_F(CalendarConfigServiceTest, ColoursAreStoredAsHexText) {
  box().write(CalendarConfigService::kCellTextColor, "");
  EXPECT_EQ(config_.cellTextColor(), theme("textCalendar")) << "an empty text is the theme colour";
  config_.cellTextColor(Color(0xFF12AB34));
  // Only the six colour digits are stored; the alpha is dropped, and reading puts FF back.
  EXPECT_EQ(box().get<std::string>(CalendarConfigService::kCellTextColor), "12AB34");
  EXPECT_EQ(config_.cellTextColor(), Color(0xFF12AB34));
  // Clearing a colour stores an empty text instead of removing the key, and the getter reads that
  // as the theme colour.
  config_.widgetWeekBgColor(std::nullopt);
  EXPECT_EQ(box().get<std::string>(CalendarConfigService::kWidgetWeekBgColor), "");
  EXPECT_EQ(config_.widgetWeekBgColor(), theme("scaffoldBg"));
}

TEST_F(CalendarConfigServiceTest, ImportOfAnEmptyMapResetsToTheImportDefaults) {
  box().write("current_language", "en");  // the getter would say Sunday; the import says Monday
  // These values differ from the import defaults, so each check below shows a real reset and not a
  // value that was there anyway.
  box().write(CalendarConfigService::kMaxRow, 8);
  box().write(CalendarConfigService::kShowLunar, false);
  box().write(CalendarConfigService::kCellShowIndex, true);
  box().write("installed", true);
  // A missing key is not skipped: its import default is written to the store and the grid options
  // are pushed. The start day is then stored as 1, so the English default of Sunday no longer
  // applies.
  ASSERT_TRUE(config_.parseFromNativeJson(PrefBox::Json::object()));
  EXPECT_EQ(config_.dipsMonth(), EDispMonth::entire);
  EXPECT_EQ(config_.maxRow(), 5);
  EXPECT_EQ(config_.startDayOfWeek(), ECalendarWeek::monday);
  EXPECT_EQ(box().get<int>(CalendarConfigService::kStartDayOfWeek), 1);
  EXPECT_TRUE(config_.showLunar());
  EXPECT_FALSE(config_.cellShowIndex());
  EXPECT_EQ(box().get<bool>("installed"), false);
  EXPECT_EQ(box().get<bool>("calendar_break_day_of_week_7"), true);
  EXPECT_EQ(box().get<bool>("calendar_break_day_of_week_1"), false);
  EXPECT_EQ(engine_.logOf("SetBreakDayOfWeek"),
            (std::vector<std::string>{"SetBreakDayOfWeek(1,0)", "SetBreakDayOfWeek(2,0)", "SetBreakDayOfWeek(3,0)",
                                      "SetBreakDayOfWeek(4,0)", "SetBreakDayOfWeek(5,0)", "SetBreakDayOfWeek(6,1)",
                                      "SetBreakDayOfWeek(0,1)"}));
  EXPECT_EQ(engine_.logOf("SetStartDayOfWeek"), std::vector<std::string>{"SetStartDayOfWeek(1)"});
  // The number of signals one import sends; a setting added to or taken from the import can shift
  // it.
  EXPECT_EQ(notices_, 22);
}

TEST_F(CalendarConfigServiceTest, ImportAppliesValuesAndStopsAtTheFirstWrongType) {
  const PrefBox::Json good = {{"dipsMonth", 1},       {"maxRow", 6},         {"startDayOfWeek", 7},
                              {"breakDayOfWeek1", true}, {"showFestival", false}, {"isInstalled", true},
                              {"passedWeeks", nullptr}};
  ASSERT_TRUE(config_.parseFromNativeJson(good));
  EXPECT_EQ(config_.dipsMonth(), EDispMonth::floating);
  EXPECT_EQ(config_.maxRow(), 6);
  EXPECT_EQ(config_.passedWeeks(), 1) << "null takes the default";
  EXPECT_EQ(config_.startDayOfWeek(), ECalendarWeek::sunday);
  EXPECT_TRUE(config_.isBreakDayOfWeek(ECalendarWeek::monday));
  EXPECT_FALSE(config_.showFestival());
  EXPECT_EQ(box().get<bool>("installed"), true);

  std::string error;
  // The import works through the settings in its own order and has no rollback. Mode 2 is applied,
  // the text "7" stops it at maxRow, and showLunar, which comes later, keeps the true from the
  // import before.
  EXPECT_FALSE(config_.parseFromNativeJson({{"dipsMonth", 2}, {"maxRow", "7"}, {"showLunar", false}}, &error));
  EXPECT_NE(error.find("maxRow"), std::string::npos) << error;
  EXPECT_EQ(config_.dipsMonth(), EDispMonth::fixing) << "what came before stays applied";
  EXPECT_EQ(config_.maxRow(), 6) << "the bad value and all after it are not";
  EXPECT_TRUE(config_.showLunar());

  // Stricter than reading: a stored weekday 9 would read as the default, but an import refuses it
  // and names the key.
  EXPECT_FALSE(config_.parseFromNativeJson({{"startDayOfWeek", 9}}, &error));
  EXPECT_NE(error.find("startDayOfWeek"), std::string::npos) << error;
  // A fraction is refused, not cut down to 2, and a top-level array is refused as a whole.
  EXPECT_FALSE(config_.parseFromNativeJson({{"dipsMonth", 2.5}}, &error));
  EXPECT_FALSE(config_.parseFromNativeJson(PrefBox::Json::array(), &error));
}

}  // namespace
}  // namespace moravin
