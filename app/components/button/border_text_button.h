// An outlined text button whose border colour, corner radius, padding and size limits are
// all given; its width follows the label within the limits. Without a tap action it is
// disabled and shows "disable". UI thread.
#pragma once

#include "components/button/labelled_button.h"

namespace moravin {

struct BorderTextButtonOptions {
  Color borderColor;
  std::string text;  // empty: an empty label
  TextStyle textStyle;
  double height = 0;
  double borderWidth = 1.5;
  double radius = 0;
  Insets padding;
  double minWidth = 0, minHeight = 0;
  double maxWidth = INFINITY, maxHeight = INFINITY;
  std::function<void()> onTap;
};

class BorderTextButton final : public LabelledButton<BorderTextButtonOptions> {
 public:
  explicit BorderTextButton(Options options);

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] double ringRadius() const override { return options_.radius; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

};

}  // namespace moravin
