// Today's row of the week preview over the calendar engine itself, linked into the test
// so that its "today" can be fixed (2024-06-10, a Monday).
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "engine/calendar_platform_api.h"
#include "modules/mine/views/rules/widget_preview_rules.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/linked_engine.h"

namespace moravin {
namespace {

std::time_t g_now = 0;
std::time_t fixedNow() { return g_now; }

class WidgetTodayRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    g_now = std::mktime(&noon);
    CalendarPlatformApi::SetNowSource(&fixedNow);
    Orlenta::shared().setSymbols(std::make_unique<test::LinkedEngine>());
    SharedPref::box().write("current_language", "zh_CN");
    CalendarLunarHelper::resetForTest();
    testing::internal::CaptureStdout();  // the engine prints every page it builds
  }
  void TearDown() override {
    const std::string pages = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(pages.c_str(), stderr);
    CalendarPlatformApi::SetNowSource(nullptr);
    Orlenta::shared().setSymbols(nullptr);
    CalendarLunarHelper::resetForTest();
    SharedPref::resetForTest();
  }

  Event bus_;
  FixedClock clock_{DateTime::local(2024, 6, 10, 12)};
  CalendarConfigService config_;
  CalendarService service_{config_, nullptr, Orlenta::shared(), CalendarService::UserData{}, clock_, bus_};
};

// The entire layout with the rest-day columns hidden: June 2024 begins on a Saturday, so
// with the neighbouring month's days left blank the engine's first row (27 May to 2
// June) holds only blanks and rest days and is not shown. Today's cell keeps the row
// number it had among all built rows.
TEST_F(WidgetTodayRowTest, FindsTodayAmongTheVisibleRowsWhenARowIsHidden) {
  std::string error;
  ASSERT_TRUE(service_.initCalendarService(&error)) << error;
  Orlenta::shared().setShowMonthInterval(true);  // blanks before the first of the month
  ASSERT_TRUE(config_.showBreakDayOfWeek(false));
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  const auto page = service_.getPageCache(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->columnCount, 5);
  const CalendarCell* today = page->getCalendarCellByKey("2024-06-10");
  ASSERT_NE(today, nullptr);
  ASSERT_EQ(today->eCellType, ECellType::normalToday);

  const int row = WidgetPreviewRules::todayRow(page.get(), "2024-06-10");
  EXPECT_EQ(page->getCalendarCell(row, 0)->make(), "2024-06-10");
  EXPECT_EQ(page->getCalendarCell(0, 0)->make(), "2024-06-03") << "the first visible row is the first full week";
  EXPECT_NE(today->nRow, row) << "the engine's row of the cell counts the hidden row";
}

TEST_F(WidgetTodayRowTest, RowZeroWhenTodayIsNotOnThePage) {
  std::string error;
  ASSERT_TRUE(service_.initCalendarService(&error)) << error;
  ASSERT_TRUE(service_.initPageCacheOffset({1}));
  const auto next = service_.getPageCache(1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(WidgetPreviewRules::todayRow(next.get(), "2024-06-10"), 0);
  EXPECT_EQ(WidgetPreviewRules::todayRow(nullptr, "2024-06-10"), 0);
  const auto page = service_.getPageCache(0);
  EXPECT_EQ(WidgetPreviewRules::todayRow(page.get(), "2024-06-10"), 2) << "Monday 10 June, third week of June";
}

TEST_F(WidgetTodayRowTest, HeaderFollowsTheFirstWeekday) {
  std::string error;
  ASSERT_TRUE(service_.initCalendarService(&error)) << error;
  EXPECT_EQ(CalendarStringHelper::getWeekName(0, "chs"), "星期一");
  ASSERT_TRUE(config_.startDayOfWeek(ECalendarWeek::sunday));
  ASSERT_TRUE(service_.initPageCacheOffset({0}));
  EXPECT_EQ(CalendarStringHelper::getWeekName(0, "chs"), "星期日");
  EXPECT_EQ(service_.getPageCache(0)->getCalendarCell(0, 0)->make(), "2024-05-26");
}

}  // namespace
}  // namespace moravin
