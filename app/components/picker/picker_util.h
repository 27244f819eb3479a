// Opens the small choosers of the editors: the custom repeat dialog and the custom
// reminder dialog (centred cards that a click outside closes without a report), and the
// date sheet of year, month and day wheels. Each returns at once; results arrive only
// through the callback, only on confirm. UI thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/dialog_host.h"
#include "services/calendar/usermodel/e_week.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class Picker;

class PickerUtil final {
 public:
  PickerUtil() = delete;
  using RepeatConfirm = std::function<void(const std::array<int, 2>& selecteds, const std::vector<EWeek>& weeks)>;
  using ReminderConfirm = std::function<void(int daysBefore, int hour, int minute)>;
  using DateConfirm = std::function<void(Picker& picker, const std::vector<int>& selecteds, const DateTime& picked)>;

  // [interval index 0..98, unit index 0..3] and the weekdays; the caller's values are
  // copied, so a cancel leaves them as they were.
  static DialogHost::Id showCustomRepeatPicker2(RepeatConfirm onConfirm, std::array<int, 2> selecteds,
                                                std::vector<EWeek> weeks);
  // [days before 0..30, hour, minute].
  static DialogHost::Id showCustomReminderPicker(ReminderConfirm onConfirm, std::array<int, 3> selecteds);
  // The bottom sheet of year, month and day wheels starting at `date` (clamped to
  // 1900-01-01 .. 2100-12-31 23:59:59); a click outside or cancel reports nothing.
  static DialogHost::Id showDatePicker(DateConfirm onConfirm, const std::string& title, const DateTime& date);
};

}  // namespace moravin
