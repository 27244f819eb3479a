// The short texts of repeat rules (with or without the part that says on which weekday, day
// or date they fall), of the repeat-end choices and of a list of advance reminders, from the
// translation tables. Stateless: every call reads the current language, locale and rest-day
// settings. UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/calendar/usermodel/reminder_advance.h"

namespace moravin {

class RecurrenceHelper {
 public:
  RecurrenceHelper() = delete;

  // The description of a rule starting on `date`, in the interface language: a lunar rule
  // (whatever the kind) names its lunar month and day, a weekly rule the weekday, a monthly
  // one the day, a seasonal or yearly one the month and day, a work-day rule the work days
  // of the settings, a custom rule its interval with the unit.
  [[nodiscard]] static std::string getRepeatTypeString(LocalDateTime date, ERepeatType type, bool isLunar,
                                                       std::optional<int64_t> customCount);

  // The same choice of texts without the date part, from the table that the language code
  // selects (a custom rule still shows its interval).
  [[nodiscard]] static std::string getRepeatTypeStringWithoutDate(ERepeatType type, bool isLunar,
                                                                  std::optional<int64_t> customCount);

  // The key's text in the table of the current language code ("chs", "cht", "kor", else
  // English); the empty text when that table lacks the key.
  [[nodiscard]] static std::string getStringTr(std::string_view key);

  // "No limit", "End date" and "Count" in the order of EEndTimeType.
  [[nodiscard]] static std::vector<std::string> getEndTimes();

  // The texts of the advance reminders joined by commas; empty for an empty list. A
  // non-empty `dayName` names the day of the advance on the event's day (ReminderAdvance::makeText).
  [[nodiscard]] static std::string getAdvanceDays(const std::vector<ReminderAdvance>& advances,
                                                  std::string_view dayName = {});
};

}  // namespace moravin
