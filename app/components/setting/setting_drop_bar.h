// A settings row with a single-choice drop-down: label at the left, the drop-down button
// showing `value` at the right. The list marks the first entry equal to the value; a
// choice closes it and runs `onChosen` with the entry's index; a click outside or Escape
// closes it choosing nothing. `disabled` keeps the list shut (the page may dim the row).
// UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/button/fitted_label.h"
#include "components/picker/drop_down_button.h"
#include "components/setting/setting_bar.h"

namespace moravin {

class SettingDropBar final : public SettingBar {
 public:
  struct Options {
    std::vector<std::string> items;
    std::string title;
    std::string value;
    std::function<void(int index)> onChosen;
    bool disabled = false;
    SettingShape shape = SettingShape::square;
    int valueFlex = 0;
    // The marked entry (-1 none) for callers that compare codes rather than texts;
    // absent: the first item equal to `value`.
    std::optional<int> selected;
  };
  explicit SettingDropBar(Options options);
  [[nodiscard]] DropDownButton& dropDown() { return *dropDown_; }
  [[nodiscard]] FittedLabel& titleLabel() { return *title_; }

  // The index of the first item equal to `value`, or -1.
  [[nodiscard]] static int firstEqual(const std::vector<std::string>& items, const std::string& value);

 private:
  DropDownButton* dropDown_ = nullptr;
  FittedLabel* title_ = nullptr;
};

}  // namespace moravin
