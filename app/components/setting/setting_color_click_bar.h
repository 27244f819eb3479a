// A settings row with a colour swatch: label, a 20 x s rounded square of `color`, an
// arrow. The whole row is one button running `onTap`; without it the row is disabled.
// UI thread.
#pragma once

#include <functional>
#include <string>

#include "components/setting/setting_button_bar.h"
#include "utils/color.h"

namespace moravin {

class SettingColorClickBar final : public SettingButtonBar {
 public:
  struct Options {
    std::string title;
    Color color;
    std::function<void()> onTap;
    SettingShape shape = SettingShape::square;
  };
  explicit SettingColorClickBar(Options options);
  [[nodiscard]] Color color() const { return color_; }

 private:
  Color color_;
};

}  // namespace moravin
