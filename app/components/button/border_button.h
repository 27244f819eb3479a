// The outlined secondary button (cancel beside a confirm): a pill of the given size with a
// 1-wide border in "primary"; its corner radius is its height. Without a tap action it is
// disabled and shows "disable". UI thread.
#pragma once

#include <optional>
#include <vector>

#include "components/button/labelled_button.h"

namespace moravin {

struct BorderButtonOptions {
  std::optional<Color> backgroundColor;  // default transparent
  std::string text;
  TextStyle textStyle;
  double width = 0;
  double height = 0;
  std::optional<std::vector<BoxShadow>> shadows;
  std::function<void()> onTap;
};

class BorderButton final : public LabelledButton<BorderButtonOptions> {
 public:
  explicit BorderButton(Options options);

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] std::vector<BoxShadow> paintedShadows() const override;
  [[nodiscard]] double paintedShadowRadius(double width, double height) const override;
  [[nodiscard]] double ringRadius() const override { return options_.height; }

};

}  // namespace moravin
