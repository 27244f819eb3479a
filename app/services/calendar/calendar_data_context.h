// What the data services read of the calendar model: the complete-sort cell setting, the
// rest-day settings and legal-holiday lists, and the lunar date of a solar date. An
// interface so that tests can fix the values. UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "utils/date_util/workday_source.h"
#include "utils/solarlunar/lunar.h"

namespace moravin {

// The lunar date of a solar date; none outside the convertible range.
using LunarLookup = std::function<std::optional<Lunar>(std::chrono::year_month_day)>;

class CalendarDataContext {
 public:
  virtual ~CalendarDataContext() = default;

  // "cell_complete_sort": completed lines and occurrences sort last; true when unset.
  [[nodiscard]] virtual bool cellCompleteSort() const = 0;
  // The rest-day settings and the legal-holiday lists.
  [[nodiscard]] virtual std::shared_ptr<const WorkdaySource> workdays() const = 0;
  // The lunar conversion of the calendar. It must be safe to copy into a background
  // worker and call there.
  [[nodiscard]] virtual LunarLookup lunar() const = 0;
};

}  // namespace moravin
