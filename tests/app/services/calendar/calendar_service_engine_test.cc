// The calendar service over the engine library as built: start, today's page and the
// pages a year around it, with the texts the engine's answers give.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "orlenta/orlenta_library.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "services/calendar/usermodel/home_widget_event.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/main_loop.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

class CalendarServiceEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Orlenta::shared().setSymbols(std::make_unique<OrlentaLibrary>(
        std::vector<std::string>{std::string(moravin::test::binaryDir()) + "/bin/lib/liborlenta_plugin.so"}));
    SharedPref::box().write("current_language", "zh_CN");
    SharedPref::box().write("theme_mode", "light");
    CalendarLunarHelper::resetForTest();
  }
  void TearDown() override {
    Orlenta::shared().setSymbols(nullptr);
    CalendarLunarHelper::resetForTest();
    SharedPref::resetForTest();
  }

  Event bus_;
  CalendarConfigService config_;
  CalendarService service_{config_, nullptr, Orlenta::shared(), CalendarService::UserData{}, Clock::system(), bus_};
};

TEST_F(CalendarServiceEngineTest, BuildsTodaysMonthWithItsTexts) {
  int widgetEvents = 0;
  const Subscription subscription = bus_.on<HomeWidgetEvent>([&](const HomeWidgetEvent&) { ++widgetEvents; });
  std::string error;
  ASSERT_TRUE(service_.initCalendarService(&error)) << error;
  const auto page = service_.getPageCache(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->columnCount, 7);
  EXPECT_GE(page->rowCount, 4);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string today = ZqcSolarDate::makeKey(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  EXPECT_EQ(page->solarDate->make(), today);
  const CalendarCell* cell = page->getCalendarCellByKey(today);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->eCellType == ECellType::normalToday || cell->eCellType == ECellType::breakDayToday);
  EXPECT_EQ(cell->caption, std::to_string(local.tm_mday));
  ASSERT_TRUE(cell->lunarText.has_value());
  EXPECT_FALSE(cell->lunarText->empty());
  EXPECT_EQ(CalendarStringHelper::getWeekName(0, "chs"), "星期一");
  test::pumpPending();
  EXPECT_EQ(widgetEvents, 1);
}

TEST_F(CalendarServiceEngineTest, PagesOfAYearAroundTodayEachShowTheirMonth) {
  ASSERT_TRUE(service_.initCalendarService());
  std::vector<int> offsets;
  for (int offset = -12; offset <= 12; ++offset) offsets.push_back(offset);
  ASSERT_TRUE(service_.initPageCacheOffset(offsets));
  int newYears = 0;
  for (const int offset : offsets) {
    SCOPED_TRACE(offset);
    const auto page = service_.getPageCache(offset);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->solarDate.has_value());
    const CalendarCell* first = page->getCalendarCellByKey(ZqcSolarDate::makeKey(page->solarDate->nYear,
                                                                                  page->solarDate->nMonth, 1));
    ASSERT_NE(first, nullptr) << "the first of the page's month is on it";
    if (page->solarDate->nMonth == 1) {
      ++newYears;
      ASSERT_TRUE(first->lunarText.has_value());
      EXPECT_NE(first->lunarText->find("元旦"), std::string::npos) << *first->lunarText;
      EXPECT_EQ(first->eAlternateType, EAlternateType::festival);
    }
  }
  EXPECT_EQ(newYears, 2);
}

// The week shown on each row's first weekday across the 2026/27 year end is the row's
// label by the engine's rule, not that day's own week: ISO weeks, where a row of one Sunday
// and six days of the next week shows the week of its Monday; in Simplified Chinese weeks
// counted from 1 January, where a row crossing into the new year is its week 1.
TEST_F(CalendarServiceEngineTest, EachRowShowsItsWeekLabelAcrossAYearEnd) {
  struct Row {
    const char* firstDay;  // of the row
    const char* shown;     // on it
  };
  struct Setting {
    const char* language;
    ECalendarWeek start;
    std::vector<Row> rows;
  };
  const Setting kSettings[] = {
      {"en",
       ECalendarWeek::sunday,
       {{"2026-11-29", "Week 49"},  // Sunday in week 48, the rest in 49
        {"2026-12-27", "Week 53"},
        {"2027-01-03", "Week 1"},  // Sunday still in week 53 of 2026
        {"2027-01-10", "Week 2"}}},
      {"en",
       ECalendarWeek::monday,
       {{"2026-11-30", "Week 49"}, {"2026-12-28", "Week 53"}, {"2027-01-04", "Week 1"}}},
      {"zh_CN",
       ECalendarWeek::monday,
       {{"2026-11-30", "49周"}, {"2026-12-28", "1周"}, {"2027-01-04", "2周"}}},
  };
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int thisMonth = (local.tm_year + 1900) * 12 + local.tm_mon;
  std::vector<int> offsets;  // November 2026 to February 2027
  for (int month = 2026 * 12 + 10; month <= 2027 * 12 + 1; ++month) offsets.push_back(month - thisMonth);
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.language) + (setting.start == ECalendarWeek::sunday ? ", Sunday" : ", Monday"));
    LanguageService::getInstance().updateLanguage(setting.language);
    config_.startDayOfWeek(setting.start);
    ASSERT_TRUE(service_.initCalendarService());
    ASSERT_TRUE(service_.initPageCacheOffset(offsets));
    for (const Row& row : setting.rows) {
      SCOPED_TRACE(row.firstDay);
      int pages = 0;
      for (const int offset : offsets) {
        const auto page = service_.getPageCache(offset);
        ASSERT_NE(page, nullptr);
        const CalendarCell* cell = page->getCalendarCellByKey(row.firstDay);
        if (cell == nullptr) continue;
        ++pages;
        EXPECT_EQ(cell->nColumn, 0) << "the day starts its row";
        EXPECT_EQ(cell->lunarText.value_or(""), row.shown) << "on the page of offset " << offset;
      }
      EXPECT_GE(pages, 1);
    }
  }
}

}  // namespace
}  // namespace moravin
