// The weekday chooser of the custom repeat dialog: Monday to Thursday, then Friday to
// Sunday, as chips; a chosen chip is filled in "primary". A tap adds or removes its day;
// the last chosen day stays, with the "selectAtLeastOne" warning. After every tap the
// change callback receives the list. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <array>
#include <functional>
#include <vector>

#include "components/button/fitted_label.h"
#include "components/picker/model/custom_repeat_model.h"

namespace moravin {

class WeekPickerView final : public Gtk::Box {
 public:
  // Edits the weekday list of `model`, which outlives the view.
  WeekPickerView(CustomRepeatModel& model, std::function<void(const std::vector<EWeek>&)> onChanged);
  // The chip of a weekday (Monday first), for keyboard and tests.
  [[nodiscard]] Gtk::Button& chip(EWeek day) { return *chips_[static_cast<std::size_t>(day) - 1]; }
  // The weekday name on a chip: font 12, shrinking in whole steps down to 6 before it is cut.
  [[nodiscard]] FittedLabel& chipLabel(EWeek day) { return *labels_[static_cast<std::size_t>(day) - 1]; }
  void tap(EWeek day);
  // Takes the weekday names again in the current language.
  void retranslate();

 private:
  void refresh();
  CustomRepeatModel& model_;
  std::function<void(const std::vector<EWeek>&)> onChanged_;
  std::array<Gtk::Button*, 7> chips_{};
  std::array<FittedLabel*, 7> labels_{};
};

}  // namespace moravin
