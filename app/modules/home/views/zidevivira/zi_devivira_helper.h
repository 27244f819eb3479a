// What the month pager and the grid views ask about pages: how many pages lie between two
// dates, and whether a day belongs to the month of a page. Static; the counts are pure,
// isCurrentMonth reads the settings service and the page cache (UI thread).
#pragma once

#include <chrono>

#include "services/calendar/model/e_disp_month.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

class ZIDeviviraHelper final {
 public:
  ZIDeviviraHelper() = delete;

  // Months in the entire and fixing modes, pages of maxRow weeks in floating.
  [[nodiscard]] static long getPageCount(EDispMonth dispMonth, int maxRow, ECalendarWeek startWeekday,
                                         std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay);
  [[nodiscard]] static int getMonthCount(std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay);
  // A maxRow below 1 counts as 1.
  [[nodiscard]] static long getWeekCount(int maxRow, ECalendarWeek startWeekday, std::chrono::year_month_day firstDay,
                                         std::chrono::year_month_day lastDay);
  // True outside the entire mode; in it, false exactly when the cached page of
  // `monthOffset` has a date whose month differs from `month` (years are not compared).
  [[nodiscard]] static bool isCurrentMonth(int monthOffset, int month);
};

}  // namespace moravin
