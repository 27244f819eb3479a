#include "engine/calendar_config.h"

#include <cstdio>

bool CCalendarConfig::IsBreakDayOfWeek(int32_t weekday) const {
  return weekday >= 0 && weekday <= 6 && breakDays_[weekday] == 1;
}

void CCalendarConfig::SetBreakDayOfWeek(int32_t weekday, bool isBreakDay) {
  if (weekday < 0 || weekday > 6) return;
  breakDays_[weekday] = isBreakDay ? 1 : 0;
}

std::string CCalendarConfig::GetConfigKey() const {
  // The rule stands before the month-interval flag and the break days run Monday
  // first, Sunday last: readers of stored keys compare the text as it is.
  char buffer[256];
  const int length = std::snprintf(
      buffer, sizeof buffer, "%d-%d-%d-%d-%d-%d-%d-%d-(%d-%d-%d-%d-%d-%d-%d)-%d", dispMonth_, maxRows_,
      passedWeeks_, startDayOfWeek_, startWeekNumber_, hideBreakDay_ ? 1 : 0, weekNumberCalcType_,
      showMonthInterval_ ? 1 : 0, breakDays_[1], breakDays_[2], breakDays_[3], breakDays_[4], breakDays_[5],
      breakDays_[6], breakDays_[0], showBreakDayOfWeek_ ? 1 : 0);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}
