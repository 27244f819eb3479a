// A settings row with a colour swatch: label, a 20 x s rounded square of `color`, an
// arrow. The whole row is one button running `onTap`; without it the row is disabled.
// UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

#include "components/button/fitted_label.h"
#include "components/setting/setting_bar.h"
#include "utils/color.h"

namespace moravin {

class SettingColorClickBar final : public SettingBar {
 public:
  struct Options {
    std::string title;
    Color color;
    std::function<void()> onTap;
    SettingShape shape = SettingShape::square;
  };
  explicit SettingColorClickBar(Options options);
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] Color color() const { return color_; }

 private:
  Gtk::Button button_;
  Color color_;
};

}  // namespace moravin
