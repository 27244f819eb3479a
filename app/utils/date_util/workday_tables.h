// A WorkdaySource held as plain copied values: seven optional rest-day flags and the
// legal-holiday types by "yyyy-MM-dd" date. Copyable, so a snapshot can travel to a
// background worker; read-only use is safe from any thread.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "utils/date_util/workday_source.h"

namespace moravin {

class WorkdayTables final : public WorkdaySource {
 public:
  WorkdayTables() = default;

  // weekday 1 Monday .. 7 Sunday; other numbers are ignored.
  void setBreakDay(int weekday, std::optional<bool> isRestDay);
  // type 1 rest day, 2 make-up work day; 0 removes the date.
  void setHolidayType(std::string_view date, int type);

  [[nodiscard]] std::optional<bool> breakDayFlag(int weekday) const override;
  [[nodiscard]] std::optional<int> holidayType(std::string_view date) const override;

 private:
  std::array<std::optional<bool>, 7> breakDays_{};
  std::map<std::string, int, std::less<>> holidayTypes_;
};

}  // namespace moravin
