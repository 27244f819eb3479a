/*
 * Weekdays 1 to 7 sit in slots 0 to 6, and the map holds only non-zero holiday types, so a date
 * without an entry reads as 0.
 */
#include "utils/date_util/workday_tables.h"

namespace moravin {

void WorkdayTables::setBreakDay(int weekday, std::optional<bool> isRestDay) {
  if (weekday < 1 || weekday > 7) return;
  breakDays_[static_cast<std::size_t>(weekday - 1)] = isRestDay;
}

void WorkdayTables::setHolidayType(std::string_view date, int type) {
  if (type == 0) {
    if (auto it = holidayTypes_.find(date); it != holidayTypes_.end()) holidayTypes_.erase(it);
    return;
  }
  holidayTypes_.insert_or_assign(std::string(date), type);
}

std::optional<bool> WorkdayTables::breakDayFlag(int weekday) const {
  if (weekday < 1 || weekday > 7) return std::nullopt;
  return breakDays_[static_cast<std::size_t>(weekday - 1)];
}

// Never nullopt, so a caller's fallback for a failed look-up is not reached through these tables.
std::optional<int> WorkdayTables::holidayType(std::string_view date) const {
  auto it = holidayTypes_.find(date);
  return it == holidayTypes_.end() ? 0 : it->second;
}

}  // namespace moravin
