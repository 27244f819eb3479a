// The settings rows that are one button: the title at the left (one line, shrinking to
// its floor, then cut), the row's trailing widget, the arrow and a gap at the right. Tab
// reaches the row, Enter or Space press it; without `onTap` it still reacts to the pointer
// but does nothing, unless the row asks to be disabled then. UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "components/button/fitted_label.h"
#include "components/setting/setting_bar.h"

namespace moravin {

class SettingButtonBar : public SettingBar {
 public:
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] FittedLabel& titleLabel() { return *title_; }
  [[nodiscard]] bool hasArrow() const { return arrow_; }

 protected:
  struct Row {
    std::string title;
    std::optional<TextStyle> titleStyle;  // absent: labelStyle()
    bool titleFills = true;               // false: the title keeps its width, the trailing widget fills
    Gtk::Widget* trailing = nullptr;      // managed; between the title and the arrow
    bool trailingFills = false;
    std::optional<double> arrowSize;  // absent: 18 x s; 0 hides the arrow
    double trailingGap = 0;           // after the arrow, in pixels
    std::function<void()> onTap;
    bool disabledWithoutTap = false;
    SettingShape shape = SettingShape::square;
  };
  // The title starts at a floor of 7 with 15 x s above and below; rows change it through
  // titleLabel().
  explicit SettingButtonBar(Row row);

 private:
  Gtk::Button button_;
  FittedLabel* title_ = nullptr;
  bool arrow_ = false;
};

}  // namespace moravin
