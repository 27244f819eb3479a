// The drop-down date pickers. `ZQDatePicker`: a button with the date ("yMMMd", or "yMMM"
// without the day) and a small chevron. `ETDatePicker` (the editors'): a text button
// with "MM-dd.EEE", or the "notifyNoLimit" text when there is no date, whose flyout then
// starts at today. The flyout edits a copy of the date in year, month and day columns;
// the owner hears of the whole new date on confirm only. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "components/picker/date_picker_content_pop_up.h"
#include "components/picker/zq_picker.h"
#include "framework/lifetime.h"
#include "utils/date_util/clock.h"

namespace moravin {

class ZQDatePicker final : public Gtk::Box {
 public:
  enum class Style { zq, et };
  using OnChanged = std::function<void(const DateTime&)>;

  // The shell's button with the date and chevron; `headerClass` is the text style.
  ZQDatePicker(const DateTime& selectedDate, OnChanged onChanged, bool showDay = true,
               const char* headerClass = "textLeadNormal_Powerful18");
  // The editors' button; `clock` gives today when there is no date.
  static ZQDatePicker* et(std::optional<DateTime> selectedDate, OnChanged onChanged, const Clock& clock);

  // The owner passes a new value after onChanged.
  void setSelectedDate(std::optional<DateTime> date);
  [[nodiscard]] std::string buttonText() const { return label_.get_text(); }
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] ZQPicker& picker() { return *picker_; }
  // The open flyout's content, or nullptr.
  [[nodiscard]] DatePickerContentPopUp* content() const { return content_; }

 private:
  ZQDatePicker(Style style, std::optional<DateTime> selectedDate, OnChanged onChanged, bool showDay,
               const char* headerClass, const Clock* clock);
  void refresh();
  Style style_;
  std::optional<DateTime> selected_;
  DateTime date_;  // where the flyout starts
  OnChanged onChanged_;
  bool showDay_;
  const Clock* clock_;
  Gtk::Button button_;
  Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 5};
  Gtk::Label label_;
  ZQPicker* picker_ = nullptr;
  DatePickerContentPopUp* content_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
