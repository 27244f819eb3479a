// The exported C functions over the process-wide engine object.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/zqc_logic_dt.h"
#include "engine_today.h"
#include "orlenta/orlenta_api.h"

using engine_test::QuietStdout;
using engine_test::TodayGuard;

namespace {

// Keeps the shared engine's options as other tests left them.
class EngineOptionsGuard {
 public:
  // The old options are copied in the initializer list, before the body resets them, so a guarded
  // test starts from a default CCalendarConfig whatever ran earlier.
  EngineOptionsGuard() : saved_(g_pCalendarLogic->Config()) { g_pCalendarLogic->Config() = CCalendarConfig(); }
  ~EngineOptionsGuard() { g_pCalendarLogic->Config() = saved_; }

 private:
  CCalendarConfig saved_;
};

std::string TakeKey(char* key) {
  std::string text = key ? key : "(null)";
  std::free(key);
  return text;
}

// An empty cell is not all zeros: weekNumber is -1 and type is 1.
bool IsDefaultCell(const tagCalendarItem& c) {
  return c.year == 0 && c.month == 0 && c.day == 0 && c.dayOfWeek == 0 && c.weekNumber == -1 && c.row == 0 &&
         c.column == 0 && c.type == 1;
}

}  // namespace

TEST(ZqcLogicConfigDt, PlainFunctionsNeedNoEngine) {
  const CCalendarSolarDate d = CreateSolarDate(2024, 2, 30, 9);  // nothing is validated
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 30);
  EXPECT_EQ(d.dayOfWeek, 9);
  EXPECT_EQ(native_add(40, 2), 42);
  EXPECT_EQ(native_add(-5, 3), -2);
}

TEST(ZqcLogicConfigDt, OptionsRoundTripAndShowInTheKey) {
  EngineOptionsGuard options;
  // The bracketed flags run from day 1 to day 6 and end with day 0, so by default days 6 and 0 are
  // the break days.
  EXPECT_EQ(TakeKey(GetConfigKey()), "1-5-1-1-1-0-1-1-(0-0-0-0-0-1-1)-1");
  SetDispMonth(2);
  SetMaxRow(6);
  SetPassedWeeks(0);
  SetStartDayOfWeek(0);
  SetStartWeekNumber(36);
  SetWeekNumberCalcType(2);
  SetShowBreakDayOfWeek(false);
  SetBreakDayOfWeek(0, false);
  SetBreakDayOfWeek(5, true);
  SetBreakDayOfWeek(7, true);  // ignored
  SetHideBreakDay(true);
  EXPECT_EQ(GetDispMonth(), 2);
  EXPECT_EQ(GetMaxRow(), 6);
  EXPECT_EQ(GetPassedWeeks(), 0);
  EXPECT_EQ(GetStartDayOfWeek(), 0);
  EXPECT_EQ(GetStartWeekNumber(), 36);
  EXPECT_EQ(GetWeekNumberCalcType(), 2);
  EXPECT_FALSE(GetShowBreakDayOfWeek());
  EXPECT_TRUE(GetHideBreakDay());
  EXPECT_TRUE(GetShowMonthInterval());  // independent of the hide flag
  SetShowMonthInterval(false);
  EXPECT_FALSE(GetShowMonthInterval());
  EXPECT_TRUE(GetHideBreakDay());
  EXPECT_TRUE(IsBreakDayOfWeek(5));
  EXPECT_FALSE(IsBreakDayOfWeek(0));
  EXPECT_FALSE(IsBreakDayOfWeek(7));
  EXPECT_FALSE(IsBreakDayOfWeek(-1));
  // Clearing day 0 turned the last bracketed flag to 0 and setting day 5 turned the fifth to 1,
  // while day 6 kept its default. In front of the brackets, 36 is the start week number, the 1
  // after it the hide flag and the 2 after that the calculation type.
  EXPECT_EQ(TakeKey(GetConfigKey()), "2-6-0-0-36-1-2-0-(0-0-0-0-1-1-0)-0");
}

TEST(ZqcLogicConfigDt, EveryKeyIsAFreshBufferTheCallerFrees) {
  char* first = GetConfigKey();
  char* second = GetConfigKey();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both buffers are still allocated here, which the comparison needs: a freed address could be
  // handed out again.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, second);
  std::free(first);
  std::free(second);
}

TEST(ZqcLogicConfigDt, PagesThroughTheExports) {
  EngineOptionsGuard options;
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  SetDispMonth(3);
  EXPECT_EQ(InitCalendarLogicDt(1), 1);
  EXPECT_EQ(GetContentRows(), 5);
  EXPECT_EQ(GetContentColumns(), 7);
  EXPECT_TRUE(IsTodayInBoard());
  // April 1, 2024 is a Monday and the week starts on day 1, so row 0 holds 1 to 7 and row 1 holds
  // 8 to 14, which puts Wednesday the 10th in column 2.
  const tagCalendarItem todayCell = GetContentItem(1, 2);
  EXPECT_EQ(todayCell.day, 10);
  EXPECT_EQ(todayCell.type, 4);
  EXPECT_EQ(GetToday().dayOfWeek, 3);
  EXPECT_EQ(GotoTodayOffset(-1), -1);
  EXPECT_EQ(GetContentDate().month, 3);
  EXPECT_EQ(GetContentDate().dayOfWeek, 0);
  EXPECT_FALSE(IsTodayInBoard());
  GotoNextPage();
  EXPECT_EQ(GetContentDate().month, 4);
  EXPECT_EQ(GetContentDate().day, 1);
  GotoPreviousPage();
  EXPECT_EQ(GetContentDate().month, 3);
  GotoSpecifiedDate(2024, 7, 4);
  EXPECT_EQ(GetContentDate().month, 7);
  GotoToday();
  EXPECT_EQ(GetContentDate().day, 10);
  Build();
  EXPECT_EQ(GetContentDate().day, 10);

  ASSERT_EQ(GetWeekNumberCount(), 5);
  const CCalendarWeekNumberItem label = GetWeekNumberItemWithIndex(4);
  // The fifth row begins on Monday, April 29. With January 1, also a Monday, opening week 1, that
  // is 119 days or 17 full weeks later, hence week 18.
  EXPECT_EQ(label.startWeek, 18);
  EXPECT_EQ(label.endWeek, 0);
  EXPECT_EQ(label.rowSpan, 1);
  // Column 6 of a week starting on day 1 is (1 + 6) % 7 = 0, Sunday.
  EXPECT_EQ(GetCalendarWeekByColumns(6), 0);

  const int rows = GetContentRows();
  const int columns = GetContentColumns();
  for (const auto& place : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {rows, 0}, {0, columns}}) {
    EXPECT_TRUE(IsDefaultCell(GetContentItem(place.first, place.second))) << place.first << "," << place.second;
  }
  for (const int index : {-1, GetWeekNumberCount()}) {
    const CCalendarWeekNumberItem none = GetWeekNumberItemWithIndex(index);
    EXPECT_EQ(none.startWeek + none.endWeek + none.rowSpan, 0);
  }
}

TEST(ZqcLogicConfigDt, WithoutTheEngineObjectEveryFunctionAnswersItsDefault) {
  CCalendarLogic* const engine = g_pCalendarLogic;
  // The exports reach the engine through this global, so clearing it exercises their fallbacks.
  // Everything up to the restore uses EXPECT_, since a failing ASSERT_ would return early and
  // leave later tests without an engine.
  g_pCalendarLogic = nullptr;
  EXPECT_EQ(InitCalendarLogicDt(2), 2);
  Build();
  GotoToday();
  GotoPreviousPage();
  GotoNextPage();
  GotoSpecifiedDate(2024, 1, 1);
  EXPECT_EQ(GotoTodayOffset(3), 3);
  SetDispMonth(3);
  SetMaxRow(9);
  SetPassedWeeks(2);
  SetStartDayOfWeek(3);
  SetStartWeekNumber(4);
  SetHideBreakDay(true);
  SetShowMonthInterval(true);
  SetShowBreakDayOfWeek(true);
  SetWeekNumberCalcType(2);
  SetBreakDayOfWeek(3, true);
  EXPECT_EQ(GetContentRows(), 0);
  EXPECT_EQ(GetContentColumns(), 0);
  EXPECT_TRUE(IsDefaultCell(GetContentItem(0, 0)));
  EXPECT_EQ(GetCalendarWeekByColumns(3), 1);
  EXPECT_EQ(GetWeekNumberCount(), 0);
  const CCalendarWeekNumberItem label = GetWeekNumberItemWithIndex(0);
  EXPECT_EQ(label.startWeek + label.endWeek + label.rowSpan, 0);
  const CCalendarSolarDate content = GetContentDate();
  const CCalendarSolarDate today = GetToday();
  EXPECT_EQ(content.year + content.month + content.day + content.dayOfWeek, 0);
  EXPECT_EQ(today.year + today.month + today.day + today.dayOfWeek, 0);
  EXPECT_FALSE(IsTodayInBoard());
  const CCalendarLunarDate lunar = ConverterLunarWithDate(CCalendarSolarDate{2024, 2, 10, 6});
  EXPECT_EQ(lunar.year + lunar.month + lunar.day + lunar.reserved + lunar.isLeap, 0);
  // February 4, 2024 is a solar term, January 1 is New Year's Day and February 10 the lunar new
  // year, so the empty answers cannot be put down to ordinary dates.
  EXPECT_EQ(Check24SekkiWithDate(CCalendarSolarDate{2024, 2, 4, 0}), -1);
  EXPECT_EQ(CheckFestivalSolarWithLang(1, CCalendarSolarDate{2024, 1, 1, 1}), 0);
  EXPECT_EQ(CheckFestivalLunarWithLang(1, CCalendarSolarDate{2024, 2, 10, 6}), 0);
  EXPECT_EQ(GetDispMonth(), 1);
  // The fallbacks are not the option defaults: the row limit reads 0 here but 5 in a default
  // CCalendarConfig.
  EXPECT_EQ(GetMaxRow(), 0);
  EXPECT_EQ(GetPassedWeeks(), 0);
  EXPECT_EQ(GetStartDayOfWeek(), 1);
  EXPECT_EQ(GetStartWeekNumber(), 0);
  EXPECT_FALSE(GetHideBreakDay());
  EXPECT_FALSE(GetShowMonthInterval());
  EXPECT_FALSE(GetShowBreakDayOfWeek());
  EXPECT_EQ(GetWeekNumberCalcType(), 1);
  EXPECT_FALSE(IsBreakDayOfWeek(0));
  EXPECT_EQ(GetConfigKey(), nullptr);
  EXPECT_EQ(native_add(1, 2), 3);
  EXPECT_EQ(CreateSolarDate(1, 2, 3, 4).day, 3);
  g_pCalendarLogic = engine;
  EXPECT_EQ(GetMaxRow(), 5);  // the setters above reached nothing
}

// The application pages on its UI thread while its agenda worker converts dates:
// the engine lock keeps each call whole, so every cell read is a cell of some page.
TEST(ZqcLogicConfigDt, PagingAndReadingFromTwoThreads) {
  EngineOptionsGuard options;
  TodayGuard today(2024, 4, 10);
  QuietStdout quiet;
  constexpr int kRounds = 300;
  std::atomic<int> badCells{0};
  const auto pager = [&](int mode) {
    for (int i = 0; i < kRounds; ++i) {
      SetDispMonth(mode);
      // Walks the offsets -3 to 3: i = 0 gives -3, i = 3 gives 0 and i = 6 gives 3.
      GotoTodayOffset(i % 7 - 3);
      // The bounds are fixed because the other pager may change the page between two calls. A cell
      // past the page comes back as the default one, whose type 1 and zero row and column pass the
      // check.
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 7; ++c) {
          const tagCalendarItem cell = GetContentItem(r, c);
          if (cell.type < 1 || cell.type > 7 || cell.column < 0 || cell.column > 6 || cell.row < 0 || cell.row >= 50) {
            ++badCells;
          }
        }
      }
    }
  };
  const auto reader = [&] {
    for (int i = 0; i < kRounds * 4; ++i) {
      // Stopping at day 28 keeps the date valid in every month, February included.
      const CCalendarLunarDate lunar = ConverterLunarWithDate(CCalendarSolarDate{2024, 1 + i % 12, 1 + i % 28, 0});
      if (lunar.reserved != 0) ++badCells;
      std::free(GetConfigKey());
      SetMaxRow(4 + i % 3);
    }
  };
  std::thread a(pager, 1);
  std::thread b(pager, 3);
  std::thread c(reader);
  // The threads use this frame's locals by reference and must end before the guards put the shared
  // options back.
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(badCells.load(), 0);
}
