// What the work-day tests read from outside: the user's rest-day settings and the legal
// holiday lists. DateTimeUtil asks through this interface so that it stays free of the
// settings store and the holiday service; the app passes an adapter over both, a
// background worker a WorkdayTables copy. Implementations answer from any thread they
// are handed to.
#pragma once

#include <optional>
#include <string_view>

namespace moravin {

class WorkdaySource {
 public:
  virtual ~WorkdaySource() = default;

  // The stored flag "calendar_break_day_of_week_<weekday>" (weekday 1 Monday .. 7 Sunday):
  // true marks a rest day, false a work day; nullopt when the key is absent or holds no
  // boolean, and the callers then apply the default (Saturday and Sunday rest).
  [[nodiscard]] virtual std::optional<bool> breakDayFlag(int weekday) const = 0;

  // The legal-holiday type of a "yyyy-MM-dd" date for the current interface language:
  // 1 official rest day, 2 official make-up work day, 0 neither; nullopt when the look-up
  // failed (the callers then fall back to Monday to Friday).
  [[nodiscard]] virtual std::optional<int> holidayType(std::string_view date) const = 0;
};

}  // namespace moravin
