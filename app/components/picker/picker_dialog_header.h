// The title line of the picker dialogs: one centred title over a hairline in "divider".
// UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace moravin {

class PickerDialogHeader final : public Gtk::Box {
 public:
  PickerDialogHeader(const std::string& title, int height, const char* textClass = "textTitle16");
  [[nodiscard]] std::string title() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
};

}  // namespace moravin
