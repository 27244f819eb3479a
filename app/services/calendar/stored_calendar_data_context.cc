/*
 * Supplies the sort setting, the work-day source and a lunar look-up, asking the owner of each at
 * the time of the call and keeping no state of its own.
 */
#include "services/calendar/stored_calendar_data_context.h"

#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

StoredCalendarDataContext& StoredCalendarDataContext::shared() {
  static StoredCalendarDataContext context;
  return context;
}

bool StoredCalendarDataContext::cellCompleteSort() const {
  if (const CalendarConfigService* config = CalendarConfigService::maybe()) return config->cellCompleteSort();
  // A key never stored counts as true.
  return SharedPref::box().get<bool>(kCellCompleteSort).value_or(true);
}

std::shared_ptr<const WorkdaySource> StoredCalendarDataContext::workdays() const {
  return CalendarEventHelper::workdaySource();
}

LunarLookup StoredCalendarDataContext::lunar() const {
  // Captures nothing, so the returned function does not depend on this object's lifetime.
  return [](std::chrono::year_month_day date) -> std::optional<Lunar> {
    // An impossible date such as 30 February gets no lunar date and never reaches the converter.
    if (!date.ok()) return std::nullopt;
    const auto lunar = CalendarLunarHelper::solar2Lunar(ZqcSolarDate::fromYmd(date));
    if (!lunar) return std::nullopt;
    Lunar out(lunar->nYear, lunar->nMonth, lunar->nDay);
    out.setIsLeap(lunar->nLeap != 0);
    return out;
  };
}

}  // namespace moravin
