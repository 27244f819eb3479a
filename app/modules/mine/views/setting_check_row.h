// A row of a one-of-several card (theme modes, languages): the whole row is a button with
// its label at the left, strong for the chosen row and weak for the others, and the
// check circle at the right of the chosen row only. UI thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "components/setting/setting_bar.h"

namespace moravin {

class SettingCheckRow final : public SettingBar {
 public:
  SettingCheckRow(const std::string& title, bool chosen, std::function<void()> onTap, SettingShape shape);
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] bool chosen() const { return chosen_; }

 private:
  Gtk::Button button_;
  bool chosen_;
};

}  // namespace moravin
