// One row of the sign-in methods card: the method's title, its login id filling the
// free width (both one line, shrinking, then cut), "Bind" or "Unbind" and an arrow; the
// whole row is one button on the card colour. UI thread.
#pragma once

#include <functional>
#include <string>

#include "components/setting/setting_button_bar.h"

namespace moravin {

class BindClickBar final : public SettingButtonBar {
 public:
  struct Options {
    std::string title;
    std::string value;
    std::string action;
    std::function<void()> onTap;
    SettingShape shape = SettingShape::square;
  };
  explicit BindClickBar(Options options);
};

}  // namespace moravin
