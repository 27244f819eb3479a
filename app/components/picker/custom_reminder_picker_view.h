// The custom reminder dialog's content: days before (today, 1 .. 30 days in advance),
// hour and minute drop-downs and the cancel/confirm row. Only confirm reports, with the
// three chosen values. Its texts follow a language switch while it is open. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <array>
#include <functional>

#include "components/picker/drop_down_button.h"
#include "components/picker/picker_footer.h"
#include "framework/lifetime.h"

namespace moravin {

class CustomReminderPickerView final : public Gtk::Box {
 public:
  using OnConfirm = std::function<void(int daysBefore, int hour, int minute)>;
  CustomReminderPickerView(std::array<int, 3> selecteds, OnConfirm onConfirm, std::function<void()> onClose);

  [[nodiscard]] DropDownButton& daysDropDown() { return *days_; }
  [[nodiscard]] DropDownButton& hourDropDown() { return *hour_; }
  [[nodiscard]] DropDownButton& minuteDropDown() { return *minute_; }
  [[nodiscard]] PickerFooter& footer() { return *footer_; }

 private:
  void retranslate();
  std::array<int, 3> selecteds_;
  DropDownButton* days_ = nullptr;
  DropDownButton* hour_ = nullptr;
  DropDownButton* minute_ = nullptr;
  PickerFooter* footer_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
