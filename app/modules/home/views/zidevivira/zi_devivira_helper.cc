/*
 * Thin layer between the calendar's enums and services and the paging rules, which work on plain
 * integers. The counting methods only convert the enums and forward their arguments.
 * isCurrentMonth first collects the display mode and the month of the cached page, then leaves the
 * decision to the same rules.
 */
#include "modules/home/views/zidevivira/zi_devivira_helper.h"

#include "modules/home/views/zidevivira/rules/zi_devivira_paging.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"

namespace moravin {

long ZIDeviviraHelper::getPageCount(EDispMonth dispMonth, int maxRow, ECalendarWeek startWeekday,
                                    std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay) {
  return ZIDeviviraPaging::getPageCount(static_cast<int>(dispMonth), maxRow, static_cast<int>(startWeekday), firstDay,
                                        lastDay);
}

int ZIDeviviraHelper::getMonthCount(std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay) {
  return ZIDeviviraPaging::getMonthCount(firstDay, lastDay);
}

long ZIDeviviraHelper::getWeekCount(int maxRow, ECalendarWeek startWeekday, std::chrono::year_month_day firstDay,
                                    std::chrono::year_month_day lastDay) {
  return ZIDeviviraPaging::getWeekCount(maxRow, static_cast<int>(startWeekday), firstDay, lastDay);
}

bool ZIDeviviraHelper::isCurrentMonth(int monthOffset, int month) {
  const CalendarConfigService* config = CalendarConfigService::maybe();
  const int dispMonth = static_cast<int>(config ? config->dipsMonth() : EDispMonth::entire);
  // Stays empty when there is no calendar service, no cached page for the offset, or a page
  // without a date. In the entire mode a day is then taken as belonging to the month; with a page
  // in month 5, a day of month 6 does not.
  std::optional<int> pageMonth;
  if (const CalendarService* service = CalendarService::maybe()) {
    const auto page = service->getPageCache(monthOffset);
    if (page && page->solarDate) pageMonth = page->solarDate->nMonth;
  }
  return ZIDeviviraPaging::isCurrentMonth(dispMonth, pageMonth, month);
}

}  // namespace moravin
