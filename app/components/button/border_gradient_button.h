// A small gradient text button with a coloured border (the bottom bars of the editors):
// "primaryBegin" to "primaryEnd" from left to right, a 1.8-scaled border, corners 50
// scaled, the label centred and fitted. It has no disabled colour of its own. UI thread.
#pragma once

#include <vector>

#include "components/button/labelled_button.h"

namespace moravin {

struct BorderGradientButtonOptions {
  std::string text;
  TextStyle textStyle;
  double width = 0, height = 0;
  std::vector<BoxShadow> shadows;
  Color borderColor;
  std::function<void()> onTap;
};

class BorderGradientButton final : public LabelledButton<BorderGradientButtonOptions> {
 public:
  explicit BorderGradientButton(Options options);

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] std::vector<BoxShadow> paintedShadows() const override;
  [[nodiscard]] double paintedShadowRadius(double width, double height) const override;
  [[nodiscard]] double ringRadius() const override;

};

}  // namespace moravin
