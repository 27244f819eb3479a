// A settings row with a switch: label and a small rounded switch ("primary" when on)
// showing `value` only. Flipping it runs `onChanged` with the new state but the switch
// goes back to `value` until the page rebuilds it with the stored state, so a setting
// that is not stored never shows as changed. Without `onChanged` the switch is disabled.
// UI thread.
#pragma once

#include <gtkmm/switch.h>

#include <functional>
#include <string>

#include "components/button/fitted_label.h"
#include "components/setting/setting_bar.h"
#include "framework/lifetime.h"

namespace moravin {

class SettingSwitchBar final : public SettingBar {
 public:
  struct Options {
    std::string title;
    std::function<void(bool)> onChanged;
    SettingShape shape = SettingShape::square;
    bool value = false;
  };
  explicit SettingSwitchBar(Options options);
  [[nodiscard]] Gtk::Switch& toggle() { return switch_; }
  [[nodiscard]] FittedLabel& titleLabel() { return *title_; }

 private:
  Gtk::Switch switch_;
  FittedLabel* title_ = nullptr;
  bool value_;
  bool resetting_ = false;
  Lifetime lifetime_;
};

}  // namespace moravin
