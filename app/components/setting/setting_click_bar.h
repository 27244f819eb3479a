// A settings row that leads somewhere: label, optional value at the right, an arrow. The
// whole row is one button (Tab reaches it, Enter or Space press it); without `onTap` it
// still reacts to the pointer but does nothing. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "components/button/fitted_label.h"
#include "components/setting/setting_button_bar.h"

namespace moravin {

class SettingClickBar final : public SettingButtonBar {
 public:
  struct Options {
    std::string title;
    std::string value;  // empty: not shown
    std::function<void()> onTap;
    SettingShape shape = SettingShape::square;
    std::optional<double> arrowSize;  // absent: 18 x s; 0 hides the arrow
    int valueFlex = 1;
    double trailingGap = 0;
  };
  explicit SettingClickBar(Options options);
  [[nodiscard]] FittedLabel* valueLabel() { return value_; }

 private:
  SettingClickBar(Options options, FittedLabel* value);

  FittedLabel* value_ = nullptr;
};

}  // namespace moravin
