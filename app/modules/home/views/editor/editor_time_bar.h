// A row of the reminder card with a 24-hour drop-down time picker at the right: icon,
// title, picker. Stateless; a picked time goes to `onChanged`. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "utils/date_util/date_time.h"

namespace moravin {

class ZQTimePicker;

class EditorTimeBar final : public Gtk::Box {
 public:
  EditorTimeBar(const std::string& title, const DateTime& time, std::function<void(const DateTime&)> onChanged,
                Gtk::Widget* icon);
  [[nodiscard]] ZQTimePicker& picker() { return *picker_; }

 private:
  Gtk::Label title_;
  ZQTimePicker* picker_ = nullptr;
};

}  // namespace moravin
