#include "engine/calendar_config.h"

#include <gtest/gtest.h>

TEST(CalendarConfig, DefaultKey) {
  EXPECT_EQ(CCalendarConfig().GetConfigKey(), "1-5-1-1-1-0-1-1-(0-0-0-0-0-1-1)-1");
}

TEST(CalendarConfig, KeyFollowsEverySetterInItsOwnPlace) {
  CCalendarConfig config;
  config.SetDispMonth(3);
  config.SetMaxRows(0);  // accepted as is
  config.SetPassedWeeks(-2);
  config.SetStartDayOfWeek(9);
  config.SetStartWeekNumber(36);
  config.SetHideBreakDay(true);
  config.SetWeekNumberCalcType(2);
  config.SetShowMonthInterval(false);
  config.SetBreakDayOfWeek(0, false);
  config.SetBreakDayOfWeek(5, true);
  config.SetShowBreakDayOfWeek(false);
  // The rule stands before the month-interval flag; break days run Monday..Sunday.
  EXPECT_EQ(config.GetConfigKey(), "3-0--2-9-36-1-2-0-(0-0-0-0-1-1-0)-0");
  EXPECT_EQ(config.GetMaxRows(), 0);
  EXPECT_EQ(config.GetStartDayOfWeek(), 9);
  EXPECT_TRUE(config.IsHideBreakDay());
}

TEST(CalendarConfig, BreakDaysOutsideTheWeekAreIgnored) {
  CCalendarConfig config;
  const std::string before = config.GetConfigKey();
  config.SetBreakDayOfWeek(7, true);
  config.SetBreakDayOfWeek(-1, true);
  EXPECT_EQ(config.GetConfigKey(), before);
  EXPECT_FALSE(config.IsBreakDayOfWeek(7));
  EXPECT_FALSE(config.IsBreakDayOfWeek(-1));
  EXPECT_TRUE(config.IsBreakDayOfWeek(0));
  EXPECT_TRUE(config.IsBreakDayOfWeek(6));
  EXPECT_FALSE(config.IsBreakDayOfWeek(3));
}
