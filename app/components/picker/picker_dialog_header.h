// The title line of the picker dialogs: one centred title over a hairline in "divider".
// UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "framework/lifetime.h"

namespace moravin {

class PickerDialogHeader final : public Gtk::Box {
 public:
  PickerDialogHeader(const std::string& title, int height, const char* textClass = "textTitle16");
  // A title that is the translation of `key`, taken again on every language switch.
  [[nodiscard]] static PickerDialogHeader* translated(std::string key, int height);
  [[nodiscard]] std::string title() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
  Lifetime lifetime_;
};

}  // namespace moravin
