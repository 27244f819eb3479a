// The calendar service over a stand-in engine: engine start, the page cache and its two
// keys, rebuilds of whole offset lists, week-number folding, the busy retry that reports
// completion only once the page exists, failures, and the data-service start.
#include "services/calendar/calendar_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/usermodel/home_widget_event.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Runs a real CalendarService over a fake engine, with a pinned clock, a bus of its own and a
// holiday map the tests fill. A test changes a setting, the clock or the engine's scripted page,
// then asks for month offsets through initPageCacheOffset, which compares the keys and builds
// pages when needed. Results are read from three places: the engine's call log, the page cache and
// the count of home-widget events. The log keeps growing until a test clears it, and widget events
// count only after the main loop has been pumped. Preferences are shared by the whole process, so
// they are written before each test and reset after it.
class CalendarServiceTest : public ::testing::Test {
 protected:
  // The members, service_ included, are already constructed when this runs, so the language
  // written here counts only because the service reads it at request time.
  void SetUp() override {
    SharedPref::box().write("current_language", "zh_CN");
    SharedPref::box().write("theme_mode", "light");
    CalendarLunarHelper::resetForTest();
    // The subscription is held in a member declared after bus_, so it is released before the bus
    // goes away.
    widgetEvents_ = bus_.on<HomeWidgetEvent>([this](const HomeWidgetEvent&) { ++homeWidgetEvents_; });
  }
  // Both resets reach static state, so a language written by one test would otherwise leak into
  // later tests of the same process.
  void TearDown() override {
    CalendarLunarHelper::resetForTest();
    SharedPref::resetForTest();
  }

  // Each callback adds one line to calls_, so its size counts starts and stops together and back()
  // tells which came last.
  CalendarService::UserData userData() {
    return {[this] { calls_.push_back("init data, events, notes"); },
            [this] { calls_.push_back("uninit data, events, notes"); }};
  }
  // Counts the builds of one offset since the log was last cleared.
  int builds(int offset) {
    int n = 0;
    // Adds 1 for a match and 0 otherwise. The whole line is compared, so builds(1) does not count
    // "GotoTodayOffset(-1)" or "GotoTodayOffset(10)".
    for (const std::string& line : engine_.log) n += line == "GotoTodayOffset(" + std::to_string(offset) + ")";
    return n;
  }
  // Pumps the loop first, because the events wait there for delivery. The number is a running
  // total for the test, so a second reading includes the events of the first.
  int deliveredWidgetEvents() {
    test::pumpPending();
    return homeWidgetEvents_;
  }

  // Members are built in declaration order and destroyed in reverse, so the fake engine is in
  // place before service_ receives Orlenta::shared() and outlives it.
  test::ScopedFakeOrlenta engine_;
  FixedClock clock_{DateTime::local(2024, 3, 7, 10, 0)};
  Event bus_;
  CalendarConfigService config_;
  std::vector<std::string> calls_;
  // Legal-holiday lists by "<language>_<date>", as the holiday service keys them.
  std::map<std::string, int> holidays_;
  // Declared after everything it is given, because it takes the config, clock and bus from this
  // fixture and its callbacks capture the fixture itself.
  CalendarService service_{config_,
                           [this](std::string_view date, std::string_view code) {
                             // The arguments come date first but the key is language first:
                             // "2024-03-01" and "kor" look up "kor_2024-03-01". The map is read at
                             // call time, so a test may fill it after the service is built, and a
                             // date without an entry gives 0.
                             const auto it = holidays_.find(std::string(code) + "_" + std::string(date));
                             return it == holidays_.end() ? 0 : it->second;
                           },
                           Orlenta::shared(), userData(), clock_, bus_};
  Subscription widgetEvents_;
  int homeWidgetEvents_ = 0;
};

TEST_F(CalendarServiceTest, StartsDataThenEngineThenOptionsThenTodaysPage) {
  ASSERT_TRUE(service_.initCalendarService());
  EXPECT_EQ(calls_, std::vector<std::string>{"init data, events, notes"});
  // Guards the indexed reads below. The smallest valid log is the start, two options and one page.
  ASSERT_GE(engine_.log.size(), 4u);
  EXPECT_EQ(engine_.log[0], "InitCalendarLogicDt(1)");
  EXPECT_EQ(engine_.log[1], "SetWeekNumberCalcType(2)");
  EXPECT_EQ(engine_.log[2], "SetShowMonthInterval(0)");
  EXPECT_EQ(builds(0), 1);
  const auto page = service_.getPageCache(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->solarDate, ZqcSolarDate(2024, 3, 7, 4));
  // 1 March 2024 is a Friday, so a Monday-first grid leads with four February days, and 4 + 31 =
  // 35 cells fill exactly five rows.
  EXPECT_EQ(page->rowCount, 5) << "March 2024 from Monday";
  const CalendarCell* today = page->getCalendarCellByKey("2024-03-07");
  ASSERT_NE(today, nullptr);
  EXPECT_EQ(today->eCellType, ECellType::normalToday);
  // Lunar new year fell on 10 February 2024. 7 March is 26 days later, hence the 27th day of the
  // first lunar month.
  EXPECT_EQ(today->lunarText, "廿七");
  EXPECT_EQ(deliveredWidgetEvents(), 1);
}

// Starts the same service once per language. Each start must send its number again and before
// anything else, which is why the first log line is compared.
TEST_F(CalendarServiceTest, EngineStartSendsTheLanguagesNumber) {
  const struct {
    const char* language;
    const char* call;
  } kCases[] = {{"zh_CN", "InitCalendarLogicDt(1)"},
                {"ko", "InitCalendarLogicDt(2)"},
                {"en", "InitCalendarLogicDt(3)"},
                {"zh_TW", "InitCalendarLogicDt(4)"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    SharedPref::box().write("current_language", c.language);
    engine_.clearLog();
    ASSERT_TRUE(service_.initCalendarService());
    EXPECT_EQ(engine_.log.front(), c.call);
  }
}

// The engine reckons lunar days and solar terms in its language's zone, and weeks by the
// language's rule: a switch made while the program runs reaches it before the next page is
// built, or the pages keep the old language's days (a term on the day before) and week
// numbers until a restart.
TEST_F(CalendarServiceTest, ALanguageSwitchReachesTheEngineBeforeTheNextPage) {
  // Leaves the engine started in zh_CN, so the first row below is a real switch.
  ASSERT_TRUE(service_.initCalendarService());
  const struct {
    const char* language;
    const char* call;
    // The rules run 1, 2, 1 after the initial 2, so each row changes the rule as well as the
    // language and must leave a call in the log.
    const char* weekRule;
  } kSwitches[] = {{"ko", "InitCalendarLogicDt(2)", "SetWeekNumberCalcType(1)"},
                   {"zh_CN", "InitCalendarLogicDt(1)", "SetWeekNumberCalcType(2)"},
                   {"zh_TW", "InitCalendarLogicDt(4)", "SetWeekNumberCalcType(1)"}};
  for (const auto& c : kSwitches) {
    SCOPED_TRACE(c.language);
    SharedPref::box().write("current_language", c.language);
    // Drops the calls of the pass before, or the searches below could find an old start or build.
    engine_.clearLog();
    ASSERT_TRUE(service_.initPageCacheOffset({0}));
    // Positions in the log stand for time: start and rule must both lie before the build of page
    // 0.
    const auto start = std::find(engine_.log.begin(), engine_.log.end(), c.call);
    const auto rule = std::find(engine_.log.begin(), engine_.log.end(), c.weekRule);
    const auto build = std::find(engine_.log.begin(), engine_.log.end(), "GotoTodayOffset(0)");
    ASSERT_NE(start, engine_.log.end()) << "the engine never heard of the switch";
    EXPECT_LT(start, build);
    ASSERT_NE(rule, engine_.log.end()) << "the engine kept the week rule of the language before";
    EXPECT_LT(rule, build);
  }
  // The language stays: the engine is not started again.
  engine_.clearLog();
  // Page -1 is not cached, so this request has to build. The count of 1 below proves that it did,
  // and that the empty list of starts does not come from a request that did nothing.
  ASSERT_TRUE(service_.initPageCacheOffset({-1}));
  ASSERT_TRUE(service_.buildPage(1));
  EXPECT_TRUE(engine_.logOf("InitCalendarLogicDt").empty());
  EXPECT_EQ(builds(-1), 1);
}

// The second request finds equal keys and page 0 present, so it builds nothing and fires no widget
// event, yet its completion still runs because the page is there.
TEST_F(CalendarServiceTest, ARepeatedRequestOnlyComparesTheKeys) {
  int completions = 0;
  ASSERT_TRUE(service_.initPageCacheOffset({0}, [&] { ++completions; }));
  ASSERT_TRUE(service_.initPageCacheOffset({0}, [&] { ++completions; }));
  EXPECT_EQ(builds(0), 1);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(deliveredWidgetEvents(), 1);
  // The key joins the clock's date, the language code and five display flags, so a change in one
  // of them makes the next request see a different key.
  EXPECT_EQ(service_.calendarConfigKey(), "(2024-03-07)-(chs)-([true-true-true-true-true])");
}

// Covers the service's own key and the options held by the engine. A change is noticed only by the
// next request, which then drops pages it was not asked for as well.
TEST_F(CalendarServiceTest, AChangeOfAnythingInTheKeysDropsEveryPage) {
  const struct {
    const char* name;
    // An ASSERT inside one of these lambdas leaves only the lambda, and the loop body goes on.
    std::function<void()> change;
  } kChanges[] = {
      {"display flag", [&] { config_.showFestival(false); }},
      {"interface language", [&] { SharedPref::box().write("current_language", "ko"); }},
      {"the next day", [&] { clock_.set(DateTime::local(2024, 3, 8, 0, 1)); }},
      {"grid option through its setter", [&] { ASSERT_TRUE(config_.maxRow(6)); }},
      {"rest day pushed by the settings page", [&] { Orlenta::shared().setBreakDayOfWeek(3, true); }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    // Changes are not undone between rows. This request brings pages and keys up to date, so only
    // the row's own change is pending afterwards.
    ASSERT_TRUE(service_.initPageCacheOffset({0, 1}));
    ASSERT_NE(service_.getPageCache(0), nullptr);
    c.change();
    EXPECT_NE(service_.getPageCache(0), nullptr) << "nothing notices before the next request";
    engine_.clearLog();
    // Asks for page 1 alone, so page 0 can be missing afterwards only because it was dropped with
    // the old keys.
    ASSERT_TRUE(service_.initPageCacheOffset({1}));
    EXPECT_EQ(service_.getPageCache(0), nullptr);
    EXPECT_NE(service_.getPageCache(1), nullptr);
    EXPECT_EQ(builds(1), 1);
    EXPECT_EQ(builds(0), 0) << "only the listed offsets are rebuilt";
  }
}

TEST_F(CalendarServiceTest, OneMissingOffsetRebuildsTheWholeList) {
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  // Kept to compare by identity, since equal contents would not tell a rebuilt page from a reused
  // one.
  const auto first = service_.getPageCache(0);
  engine_.clearLog();
  ASSERT_TRUE(service_.initPageCacheOffset({0, 1}));
  EXPECT_EQ(builds(0), 1);
  EXPECT_EQ(builds(1), 1);
  EXPECT_NE(service_.getPageCache(0), first) << "replaced by a new page";
  // The total covers both requests: one event for the first, and one for the second although that
  // built two pages.
  EXPECT_EQ(deliveredWidgetEvents(), 2) << "one per build, not per page";
}

// A second week number that is not 0 takes the first one's place and leaves 0 behind: {10, 11, 1}
// becomes (11, 0, 1), while {10, 0, 1} stays as it is.
TEST_F(CalendarServiceTest, WeekNumberLabelsFoldASecondWeekIntoTheFirst) {
  test::FakeOrlenta::Page page = engine_.generate(0);
  page.weekNumbers[0] = {10, 11, 1};
  page.weekNumbers[1] = {10, 0, 1};
  // The engine hands out this scripted page for offset 0 in place of a generated one.
  engine_.scriptedPages[0] = page;
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  const auto cached = service_.getPageCache(0);
  EXPECT_EQ(cached->weekNumbers().at(0), ZqcWeekNumber(11, 0, 1));
  EXPECT_EQ(cached->weekNumbers().at(1), ZqcWeekNumber(10, 0, 1));
}

TEST_F(CalendarServiceTest, CellsByPositionAndByDate) {
  test::FakeOrlenta::Page page = engine_.generate(0);
  page.rows[4][6] = page.rows[0][0];  // the same date twice: the later cell wins the date key
  // The copy still carries row 0 and column 0. Without its new position the date lookup below
  // could not show which of the two cells won.
  page.rows[4][6].row = 4;
  page.rows[4][6].column = 6;
  engine_.scriptedPages[0] = page;
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  const auto cached = service_.getPageCache(0);
  ASSERT_NE(cached->getCalendarCell(2, 3), nullptr);
  // The grid begins on Monday 26 February. Row 2, column 3 is 2 * 7 + 3 = 17 days later, which is
  // 14 March.
  EXPECT_EQ(cached->getCalendarCell(2, 3)->make(), "2024-03-14");
  // Rows run 0 to 4 and columns 0 to 6. Indexes just outside give null, and column 7 of row 0 must
  // not run on into row 1.
  EXPECT_EQ(cached->getCalendarCell(5, 0), nullptr);
  EXPECT_EQ(cached->getCalendarCell(0, 7), nullptr);
  EXPECT_EQ(cached->getCalendarCell(-1, 0), nullptr);
  EXPECT_EQ(cached->getCalendarCellByKey("2024-05-01"), nullptr);
  EXPECT_EQ(cached->getCalendarCellByKey(cached->getCalendarCell(0, 0)->make())->nRow, 4);
  // The repeated date costs no entry here: cells are indexed by position, 5 * 7 = 35.
  EXPECT_EQ(cached->indexCells().size(), 35u);
  EXPECT_EQ(service_.getPageCache(1), nullptr) << "reading never builds";
}

// A build asked for while another runs waits and reports completion only when its page
// exists.
TEST_F(CalendarServiceTest, ARequestDuringABuildCompletesAfterTheRetriedBuild) {
  int completions = 0;
  bool nested = false;
  // The hook runs inside the engine call that builds page 0, the one moment at which the service
  // is busy.
  engine_.onGotoTodayOffset = [&](int32_t offset) {
    // Lets the inner request be made once, and keeps the retried build of page 5 from making
    // another.
    if (offset != 0 || nested) return;
    nested = true;
    EXPECT_TRUE(service_.isBusy());
    // Returns true although nothing is built yet. The completion runs after this hook has
    // returned, so it may touch only what outlives the build, here the counter and the fixture.
    EXPECT_TRUE(service_.initPageCacheOffset({5}, [&] {
      ++completions;
      EXPECT_NE(service_.getPageCache(5), nullptr) << "completion means the page is there";
    }));
  };
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  EXPECT_EQ(completions, 0) << "deferred, not complete";
  EXPECT_EQ(service_.getPageCache(5), nullptr);
  EXPECT_FALSE(service_.isBusy());
  // The retry waits on the main loop, so page 5 cannot appear until the loop is pumped.
  ASSERT_TRUE(test::pumpUntil([&] { return completions > 0; }));
  EXPECT_EQ(completions, 1);
  EXPECT_NE(service_.getPageCache(5), nullptr);
  EXPECT_EQ(deliveredWidgetEvents(), 2);
}

// Without the engine's key the service cannot tell whether its pages still hold, so it fails
// before building, and the error names the export.
TEST_F(CalendarServiceTest, AnUnreachableKeyFailsTheRequestWithoutCompletion) {
  engine_.missingExports = {"GetConfigKey"};
  bool completed = false;
  std::string error;
  EXPECT_FALSE(service_.initPageCacheOffset({0}, [&] { completed = true; }, &error));
  EXPECT_FALSE(completed);
  EXPECT_NE(error.find("GetConfigKey"), std::string::npos) << error;
  EXPECT_EQ(builds(0), 0);
}

TEST_F(CalendarServiceTest, AFailedBuildKeepsThePagesBeforeItAndFiresNothing) {
  // Page 0 holds no dated cells, so only page 1 needs the solar-date export.
  test::FakeOrlenta::Page blank = engine_.generate(0);
  // Type 1 makes a cell undated, so page 0 gets through without the export that is taken away
  // below.
  for (auto& row : blank.rows) {
    for (auto& cell : row) cell.type = 1;
  }
  engine_.scriptedPages[0] = blank;
  engine_.missingExports = {"CreateSolarDate"};
  bool completed = false;
  std::string error;
  // Offsets are built in list order: page 0 is stored, then page 1 fails and ends the request.
  EXPECT_FALSE(service_.initPageCacheOffset({0, 1}, [&] { completed = true; }, &error));
  EXPECT_NE(error.find("CreateSolarDate"), std::string::npos) << error;
  EXPECT_FALSE(completed);
  // A failed build must give up the busy state, or later requests would be deferred behind a build
  // that no longer runs.
  EXPECT_FALSE(service_.isBusy());
  EXPECT_NE(service_.getPageCache(0), nullptr);
  EXPECT_EQ(service_.getPageCache(1), nullptr);
  EXPECT_EQ(deliveredWidgetEvents(), 0);

  engine_.missingExports.clear();
  ASSERT_TRUE(service_.initPageCacheOffset({0, 1}));
  EXPECT_NE(service_.getPageCache(1), nullptr) << "the next request tries again";
}

// The data services start before the engine, so they are up even though the start as a whole
// reports failure.
TEST_F(CalendarServiceTest, AStartWithoutEngineFails) {
  Orlenta::shared().setSymbols(nullptr);
  std::string error;
  EXPECT_FALSE(service_.initCalendarService(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(service_.isUserDataInit()) << "the data services start regardless";
}

// A plain start does nothing once the data is up, and force repeats it. Stopping clears the mark,
// so the next plain start runs again.
TEST_F(CalendarServiceTest, DataServicesStartOnceUnlessForced) {
  service_.initUserData();
  service_.initUserData();
  EXPECT_EQ(calls_.size(), 1u);
  service_.initUserData(true);
  EXPECT_EQ(calls_.size(), 2u);
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  service_.uninitCalendarService();
  EXPECT_FALSE(service_.isUserDataInit());
  EXPECT_EQ(calls_.back(), "uninit data, events, notes");
  EXPECT_NE(service_.getPageCache(0), nullptr) << "sign-out keeps the pages";
  service_.initUserData();
  // Two starts, one stop and one more start make four, so the page request in between started
  // nothing.
  EXPECT_EQ(calls_.size(), 4u);
}

TEST_F(CalendarServiceTest, CellContextReadsTheSettingsLanguageAndHolidays) {
  SharedPref::box().write("current_language", "ko");
  config_.showLunar(false);
  config_.showFestival(false);
  // The kor and chs lists hold different dates, so a lookup under the wrong language shows up as a
  // wrong number.
  holidays_ = {{"kor_2024-03-01", 1}, {"kor_2024-03-02", 2}, {"chs_2024-03-04", 1}};
  const CalendarCell::Context c = service_.cellContext();
  EXPECT_EQ(c.languageCode, "kor");
  EXPECT_FALSE(c.showLunar);
  EXPECT_TRUE(c.show24SolarTerms);
  EXPECT_FALSE(c.showFestival);
  EXPECT_TRUE(c.showWeekNumber);
  EXPECT_EQ(c.startDayOfWeek, ECalendarWeek::sunday) << "kor starts on Sunday by default";
  // Ends the test here if the context has no lookup, since the next lines call it.
  ASSERT_TRUE(c.holidayType);
  EXPECT_EQ(c.holidayType("2024-03-01"), 1);
  EXPECT_EQ(c.holidayType("2024-03-02"), 2);
  EXPECT_EQ(c.holidayType("2024-03-04"), 0) << "another language's list";

  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  const auto page = service_.getPageCache(0);
  EXPECT_EQ(page->getCalendarCellByKey("2024-03-01")->holidayType, 1);
  EXPECT_EQ(page->getCalendarCellByKey("2024-03-02")->holidayType, 2);
  // Cells are listed row by row, so index 4 is row 0, column 4.
  EXPECT_EQ(page->toTestJson(clock_)["indexCells"][4]["holidayType"], 1) << "2024-03-01, looked up again";
}

TEST_F(CalendarServiceTest, PageDumpListsCellsWeeksAndWeekdayNames) {
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  const auto json = service_.getPageCache(0)->toTestJson(clock_);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // Compared in order. The expected order is not alphabetical, so the dump has to keep the order
  // in which its keys were added.
  EXPECT_EQ(keys, (std::vector<std::string>{"monthOffset", "rowCount", "columnCount", "solarDate", "monthText",
                                            "nYear", "nMonth", "nDay", "indexCells", "weekNumbers", "weekNames"}));
  EXPECT_EQ(json["solarDate"], "2024-03-07");
  EXPECT_EQ(json["monthText"], "2024年3月");
  EXPECT_EQ(json["indexCells"].size(), 35u);
  // Index 8 is 1 * 7 + 1, hence row 1, column 1. Week numbers are keyed by row alone.
  EXPECT_EQ(json["indexCells"][8]["nativeKey"], "1-1");
  EXPECT_EQ(json["weekNumbers"][2]["nativeKey"], 2);
  EXPECT_EQ(json["weekNames"].front(), "星期一");
  EXPECT_EQ(json["weekNames"].back(), "星期日");
  // A page never filled has no date of its own: solarDate is null, while the day number falls back
  // to the clock.
  EXPECT_TRUE(CalendarPageCache().toTestJson(clock_)["solarDate"].is_null());
  EXPECT_EQ(CalendarPageCache().toTestJson(clock_)["nDay"], 7) << "today without a page date";
}

}  // namespace
}  // namespace moravin
