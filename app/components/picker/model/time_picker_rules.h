// The rules of the drop-down time picker that need no display: the button text, the row
// texts and what scrolling the hour or minute column makes of the value (the date,
// seconds and smaller parts kept; hours and minutes never carry). Stateless.
#pragma once

#include <string>

#include "utils/date_util/date_time.h"

namespace moravin {

class TimePickerRules final {
 public:
  TimePickerRules() = delete;
  static constexpr int kHourRows = 24;
  static constexpr int kMinuteRows = 60;

  // "09:05".
  [[nodiscard]] static std::string buttonText(const DateTime& time);
  // "9", "0" .. "23" and "5", "0" .. "59": no leading zero in the rows.
  [[nodiscard]] static std::string formatHour(int hour);
  [[nodiscard]] static std::string formatMinute(int minute);
  [[nodiscard]] static DateTime withHour(const DateTime& time, int hour);
  [[nodiscard]] static DateTime withMinute(const DateTime& time, int minute);
};

}  // namespace moravin
