/*
 * Turns the calendar's date range into a page count and decides whether a day belongs to its
 * page's month. The page count takes the month route in the entire and fixing modes and the week
 * route for every other mode number.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_paging.h"

namespace moravin {

using namespace std::chrono;

int ZIDeviviraPaging::getMonthCount(year_month_day firstDay, year_month_day lastDay) {
  // The day of the month plays no part. Both months become int before subtracting, so December to
  // January gives -11 instead of wrapping round as unsigned.
  return (static_cast<int>(lastDay.year()) - static_cast<int>(firstDay.year())) * 12 +
         static_cast<int>(static_cast<unsigned>(lastDay.month())) -
         static_cast<int>(static_cast<unsigned>(firstDay.month()));
}

long ZIDeviviraPaging::getWeekCount(int maxRow, int startWeekday, year_month_day firstDay, year_month_day lastDay) {
  const int rows = maxRow < 1 ? 1 : maxRow;
  const unsigned start = (startWeekday >= 1 && startWeekday <= 7) ? static_cast<unsigned>(startWeekday) : 1u;
  const sys_days first{firstDay};
  // iso_encoding: Monday 1 .. Sunday 7, the numbering of the stored start weekday.
  const unsigned weekdayOfFirst = weekday{first}.iso_encoding();
  // Steps back to the start of the week holding firstDay. With a Wednesday (3) and weeks from
  // Sunday (7), (3 + 7 - 7) % 7 = 3 days. Adding 7 first keeps the unsigned difference from going
  // below zero.
  const sys_days weekStart = first - days{(weekdayOfFirst + 7 - start) % 7};
  const long elapsed = (sys_days{lastDay} - weekStart).count();
  // With 6 rows, 100 elapsed days give 100 / 42 = 2.
  return elapsed / (static_cast<long>(rows) * 7);
}

long ZIDeviviraPaging::getPageCount(int dispMonth, int maxRow, int startWeekday, year_month_day firstDay,
                                    year_month_day lastDay) {
  if (dispMonth == kEntire || dispMonth == kFixing) return getMonthCount(firstDay, lastDay);
  return getWeekCount(maxRow, startWeekday, firstDay, lastDay);
}

bool ZIDeviviraPaging::isCurrentMonth(int dispMonth, std::optional<int> pageMonth, int month) {
  if (dispMonth != kEntire) return true;
  return !(pageMonth && *pageMonth != month);
}

}  // namespace moravin
