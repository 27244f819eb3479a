#include "services/calendar/stored_calendar_data_context.h"

#include "services/calendar/calendar_event_helper.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {

StoredCalendarDataContext& StoredCalendarDataContext::shared() {
  static StoredCalendarDataContext context;
  return context;
}

bool StoredCalendarDataContext::cellCompleteSort() const {
  return SharedPref::box().get<bool>(kCellCompleteSort).value_or(true);
}

std::shared_ptr<const WorkdaySource> StoredCalendarDataContext::workdays() const {
  return CalendarEventHelper::workdaySource();
}

LunarLookup StoredCalendarDataContext::lunar() const {
  return [](std::chrono::year_month_day date) -> std::optional<Lunar> {
    if (!date.ok()) return std::nullopt;
    return LunarSolarConverter::solarToLunar(
        Solar(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
              static_cast<int>(static_cast<unsigned>(date.day()))));
  };
}

}  // namespace moravin
