// The drop-down time picker: a button with "HH:mm" and a chevron; its flyout edits a copy
// of the value in hour (0..23) and minute (0..59) columns, both looping without carry.
// Confirm closes the flyout, then reports the whole value with its date, seconds and
// smaller parts kept. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "components/picker/picker_footer.h"
#include "components/picker/picker_list_column.h"
#include "components/picker/zq_picker.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class ZQTimePicker final : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const DateTime&)>;
  ZQTimePicker(const DateTime& selectedTime, OnChanged onChanged);

  void setSelectedTime(const DateTime& time);
  [[nodiscard]] std::string buttonText() const { return label_.get_text(); }
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] ZQPicker& picker() { return *picker_; }
  // While the flyout is open: its columns, footer and the value being edited.
  [[nodiscard]] PickerListColumn* hourColumn() const { return hour_; }
  [[nodiscard]] PickerListColumn* minuteColumn() const { return minute_; }
  [[nodiscard]] PickerFooter* footer() const { return footer_; }
  [[nodiscard]] const DateTime& localDate() const { return localDate_; }

 private:
  Gtk::Widget* buildContent(std::function<void()> close);
  void handleDateChanged(const DateTime& value);
  DateTime time_;
  DateTime localDate_;
  OnChanged onChanged_;
  Gtk::Button button_;
  Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label label_;
  ZQPicker* picker_ = nullptr;
  PickerListColumn* hour_ = nullptr;
  PickerListColumn* minute_ = nullptr;
  PickerFooter* footer_ = nullptr;
};

}  // namespace moravin
