// The rest days as the calendar settings store them ("calendar_break_day_of_week_1" ..
// "_7", Monday to Sunday), with the legal holidays when a look-up is given. Reads the
// key-value store: UI thread (workers get a WorkdayTables copy).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "utils/date_util/workday_source.h"

namespace moravin {

class SettingsWorkdaySource final : public WorkdaySource {
 public:
  // The holiday type of a "yyyy-MM-dd" date (0, 1 rest day, 2 make-up work day).
  using HolidayLookup = std::function<int(std::string_view date)>;

  explicit SettingsWorkdaySource(HolidayLookup holidays = nullptr) : holidays_(std::move(holidays)) {}

  [[nodiscard]] std::optional<bool> breakDayFlag(int weekday) const override;
  // Nothing without a look-up (the callers then count Monday to Friday).
  [[nodiscard]] std::optional<int> holidayType(std::string_view date) const override;

  // The stored flag, or its default: Saturday and Sunday rest.
  [[nodiscard]] static bool isBreakDay(int weekday);

 private:
  HolidayLookup holidays_;
};

}  // namespace moravin
