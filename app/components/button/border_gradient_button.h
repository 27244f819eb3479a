// A small gradient text button with a coloured border (the bottom bars of the editors):
// "primaryBegin" to "primaryEnd" from left to right, a 1.8-scaled border, corners 50
// scaled, the label centred and fitted. It has no disabled colour of its own. UI thread.
#pragma once

#include <vector>

#include "components/button/fitted_label.h"
#include "components/button/themed_button.h"

namespace moravin {

struct BorderGradientButtonOptions {
  std::string text;
  TextStyle textStyle;
  double width = 0, height = 0;
  std::vector<BoxShadow> shadows;
  Color borderColor;
  std::function<void()> onTap;
};

class BorderGradientButton final : public ThemedButton {
 public:
  using Options = BorderGradientButtonOptions;
  explicit BorderGradientButton(Options options);
  [[nodiscard]] FittedLabel& label() { return *label_; }

 protected:
  [[nodiscard]] std::string css() const override;

 private:
  Options options_;
  FittedLabel* label_ = nullptr;
};

}  // namespace moravin
