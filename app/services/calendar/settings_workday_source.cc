/*
 * Answers from the stored settings whether a weekday is a rest day, and passes holiday questions
 * to the look-up given at construction.
 */
#include "services/calendar/settings_workday_source.h"

#include <string>

#include "services/calendar/calendar_config_service.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

// Unlike isBreakDay, leaves an unset flag empty instead of applying the weekend default.
std::optional<bool> SettingsWorkdaySource::breakDayFlag(int weekday) const {
  return SharedPref::box().get<bool>(CalendarConfigService::kBreakDayOfWeekPrefix + std::to_string(weekday));
}

std::optional<int> SettingsWorkdaySource::holidayType(std::string_view date) const {
  // Calling an empty std::function would throw.
  if (!holidays_) return std::nullopt;
  return holidays_(date);
}

bool SettingsWorkdaySource::isBreakDay(int weekday) {
  return SharedPref::box().getOr<bool>(CalendarConfigService::kBreakDayOfWeekPrefix + std::to_string(weekday),
                                       weekday >= 6);
}

}  // namespace moravin
