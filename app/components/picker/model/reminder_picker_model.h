// The choice of the reminder picker dialog over its own copies of the caller's advances
// and selection (a cancel leaves both as they were): one to five advances selected,
// custom advances appended, confirm reporting the sorted selection and its advances
// without repeats. Plain value.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "services/calendar/usermodel/reminder_advance.h"

namespace moravin {

class ReminderPickerModel final {
 public:
  static constexpr int kMaxSelected = 5;
  // What a tap asks the dialog to tell the user.
  enum class Warning { none, selectAtLeastOne, selectUp2 };

  ReminderPickerModel(std::vector<ReminderAdvance> advances, std::vector<int> selected);

  [[nodiscard]] const std::vector<ReminderAdvance>& advances() const { return advances_; }
  [[nodiscard]] const std::vector<int>& selection() const { return selection_; }
  [[nodiscard]] bool isSelected(int index) const;

  Warning tap(int index);
  // Where the custom reminder picker starts: 0 days, at the first advance's time (00:00
  // with no advance or a missing hour or minute).
  [[nodiscard]] std::array<int, 3> customStart() const;
  // A custom advance confirmed there: appended (even when an equal one exists) and
  // selected unless five already are.
  Warning addCustom(int daysBefore, int hour, int minute);
  // The selection sorted ascending and the advances at those indexes, each equal
  // advance once.
  [[nodiscard]] std::pair<std::vector<int>, std::vector<ReminderAdvance>> result() const;

 private:
  std::vector<ReminderAdvance> advances_;
  std::vector<int> selection_;
};

}  // namespace moravin
