// The custom repeat dialog's content: the summary line, the interval (1..99) and unit
// drop-downs, the weekday chooser when the unit is weeks, and the cancel/confirm row. It
// edits its own copies of the caller's lists; only confirm hands them over. Its texts
// follow a language switch while it is open. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <vector>

#include "components/picker/drop_down_button.h"
#include "components/picker/model/custom_repeat_model.h"
#include "components/picker/picker_footer.h"
#include "components/picker/week_picker_view.h"
#include "framework/lifetime.h"

namespace moravin {

class CustomRepeatPickerView final : public Gtk::Box {
 public:
  using OnConfirm = std::function<void(const std::array<int, 2>& selecteds, const std::vector<EWeek>& weeks)>;
  CustomRepeatPickerView(std::array<int, 2> selecteds, std::vector<EWeek> weeks, OnConfirm onConfirm,
                         std::function<void()> onClose);

  [[nodiscard]] std::string summary() const { return summary_.get_text(); }
  [[nodiscard]] DropDownButton& intervalDropDown() { return *interval_; }
  [[nodiscard]] DropDownButton& unitDropDown() { return *unit_; }
  // The weekday chooser while the unit is weeks, else nullptr.
  [[nodiscard]] WeekPickerView* weekPicker() { return model_.isWeekly() ? weekPicker_ : nullptr; }
  [[nodiscard]] PickerFooter& footer() { return *footer_; }
  [[nodiscard]] const CustomRepeatModel& model() const { return model_; }

 private:
  void refresh();
  void retranslate();
  [[nodiscard]] static std::vector<std::string> unitTexts();
  CustomRepeatModel model_;
  OnConfirm onConfirm_;
  Gtk::Label summary_;
  DropDownButton* interval_ = nullptr;
  DropDownButton* unit_ = nullptr;
  Gtk::Box weekArea_{Gtk::ORIENTATION_VERTICAL};
  WeekPickerView* weekPicker_ = nullptr;
  PickerFooter* footer_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
