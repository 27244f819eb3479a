// The filled main action button (confirm, save, log in): a box of the gradient colours with
// rounded corners and optional shadows, holding an optional leading icon and a one-line
// label that fits itself to the box. Without a tap action it is disabled and shows the
// disabled colour over the whole box. UI thread.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "components/button/labelled_button.h"

namespace moravin {

struct GradientButtonOptions {
  std::optional<std::vector<Color>> gradientColors;  // default ["primaryBegin", "primaryEnd"]
  std::optional<Color> disabledColor;               // default "disableButton"
  std::string text;
  std::optional<TextStyle> textStyle;  // default textImportantNormal_White16
  double width = INFINITY;             // infinity: as wide as the parent allows
  std::optional<double> height;        // default: the height the parent gives
  double radius = 50;
  bool shadow = false;
  std::optional<std::vector<BoxShadow>> shadows;  // default one "primary" at 0.15
  Gtk::Widget* icon = nullptr;                    // managed
  BoxAlignment begin = BoxAlignment::centerLeft();
  BoxAlignment end = BoxAlignment::centerRight();
  std::function<void()> onTap;  // absent: disabled
};

class GradientButton final : public LabelledButton<GradientButtonOptions> {
 public:
  explicit GradientButton(Options options);

  // The shadows the box casts (none when shadow is off).
  [[nodiscard]] std::vector<BoxShadow> castShadows() const;

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] std::vector<BoxShadow> paintedShadows() const override { return castShadows(); }
  [[nodiscard]] double paintedShadowRadius(double width, double height) const override;
  [[nodiscard]] double ringRadius() const override { return options_.radius; }
};

}  // namespace moravin
