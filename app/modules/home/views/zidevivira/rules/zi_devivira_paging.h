// How many pages the month pager has, and whether a day belongs to a page's month: the
// counting behind ZIDeviviraHelper without the settings and page-cache look-ups. Pure; any
// thread.
#pragma once

#include <chrono>
#include <optional>

namespace moravin {

class ZIDeviviraPaging final {
 public:
  // The display modes of the grid (stored numbers).
  static constexpr int kFloating = 1;
  static constexpr int kFixing = 2;
  static constexpr int kEntire = 3;

  ZIDeviviraPaging() = delete;

  // Whole months from firstDay's month to lastDay's month (1900-01 .. 2100-12 gives 2411).
  [[nodiscard]] static int getMonthCount(std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay);

  // Pages of maxRow weeks: whole days from the start of firstDay's week (the week begins on
  // `startWeekday`, 1 = Monday .. 7 = Sunday) to lastDay, divided by maxRow x 7 and
  // truncated. A maxRow below 1 counts as 1 and a weekday outside 1..7 as Monday, so a bad
  // stored value never divides by zero.
  [[nodiscard]] static long getWeekCount(int maxRow, int startWeekday, std::chrono::year_month_day firstDay,
                                         std::chrono::year_month_day lastDay);

  // Months in the entire and fixing modes (a page per month), pages of weeks in floating.
  [[nodiscard]] static long getPageCount(int dispMonth, int maxRow, int startWeekday,
                                         std::chrono::year_month_day firstDay, std::chrono::year_month_day lastDay);

  // Only the entire mode has days outside the page's month: false exactly when the page's
  // month is known and differs from `month` (years are not compared).
  [[nodiscard]] static bool isCurrentMonth(int dispMonth, std::optional<int> pageMonth, int month);
};

}  // namespace moravin
