/*
 * Applies the limits on how many advances may be selected and collects the chosen ones for the
 * report. Selections are indexes into the advance list, which grows only at its end, so earlier
 * indexes stay valid.
 */
#include "components/picker/model/reminder_picker_model.h"

#include <algorithm>

namespace moravin {

ReminderPickerModel::ReminderPickerModel(std::vector<ReminderAdvance> advances, std::vector<int> selected)
    : advances_(std::move(advances)), selection_(std::move(selected)) {}

bool ReminderPickerModel::isSelected(int index) const {
  return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

ReminderPickerModel::Warning ReminderPickerModel::tap(int index) {
  if (auto it = std::find(selection_.begin(), selection_.end(), index); it != selection_.end()) {
    // Refuses to remove the last selected index; the selection is unchanged when a warning is
    // returned.
    if (selection_.size() <= 1) return Warning::selectAtLeastOne;
    selection_.erase(it);
    return Warning::none;
  }
  if (static_cast<int>(selection_.size()) >= kMaxSelected) return Warning::selectUp2;
  selection_.push_back(index);
  return Warning::none;
}

std::array<int, 3> ReminderPickerModel::customStart() const {
  if (advances_.empty()) return {0, 0, 0};
  const ReminderAdvance& first = advances_.front();
  return {0, static_cast<int>(first.h.value_or(0)), static_cast<int>(first.m.value_or(0))};
}

ReminderPickerModel::Warning ReminderPickerModel::addCustom(int daysBefore, int hour, int minute) {
  ReminderAdvance advance;
  advance.d = -daysBefore;
  advance.h = hour;
  advance.m = minute;
  advance.c = true;
  // Appended before the limit is checked, so the advance joins the list even when selectUp2 is
  // returned; it is then just left unselected. Two days before is stored as d = -2.
  advances_.push_back(advance);
  if (static_cast<int>(selection_.size()) >= kMaxSelected) return Warning::selectUp2;
  selection_.push_back(static_cast<int>(advances_.size()) - 1);
  return Warning::none;
}

std::pair<std::vector<int>, std::vector<ReminderAdvance>> ReminderPickerModel::result() const {
  std::vector<int> sorted = selection_;
  std::sort(sorted.begin(), sorted.end());
  std::vector<ReminderAdvance> picked;
  for (int i : sorted) {
    if (i < 0 || i >= static_cast<int>(advances_.size())) continue;
    const ReminderAdvance& a = advances_[static_cast<std::size_t>(i)];
    // Compares advances by value, not by index: if advances 0 and 3 are equal, selection {3, 0}
    // reports indexes {0, 3} but one advance. Indexes outside the list are skipped here and still
    // reported.
    if (std::find(picked.begin(), picked.end(), a) == picked.end()) picked.push_back(a);
  }
  return {sorted, picked};
}

}  // namespace moravin
