/*
 * Turns times into button and row texts, and builds a new DateTime when an hour or minute is
 * chosen, leaving the given one unchanged.
 */
#include "components/picker/model/time_picker_rules.h"

#include <fmt/format.h>

namespace moravin {

std::string TimePickerRules::buttonText(const DateTime& time) {
  return fmt::format("{:02d}:{:02d}", time.hour(), time.minute());
}

std::string TimePickerRules::formatHour(int hour) { return std::to_string(hour); }

std::string TimePickerRules::formatMinute(int minute) { return std::to_string(minute); }

// Swaps one part instead of adding hours, so going from 23 to 0 passes the same day on.
DateTime TimePickerRules::withHour(const DateTime& time, int hour) {
  return DateTime::local(time.year(), time.month(), time.day(), hour, time.minute(), time.second(),
                         time.millisecond(), time.microsecond());
}

DateTime TimePickerRules::withMinute(const DateTime& time, int minute) {
  return DateTime::local(time.year(), time.month(), time.day(), time.hour(), minute, time.second(),
                         time.millisecond(), time.microsecond());
}

}  // namespace moravin
