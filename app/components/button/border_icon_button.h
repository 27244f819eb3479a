// A round icon button (the bottom bars of the editors): a circle of the radius with a
// border, a fill (by default a gradient from "primaryBegin" at the top right to
// "primaryEnd" at the bottom left), a soft "primary" shadow, the icon centred and a ripple
// on press. Without a tap action it looks the same and does not react. UI thread.
#pragma once

#include <optional>

#include "components/button/themed_button.h"

namespace moravin {

struct BorderIconButtonOptions {
  double radius = 0;
  Gtk::Widget* icon = nullptr;  // managed
  std::optional<Color> backgroundColor;
  std::optional<double> borderWidth;  // default 2
  Color borderColor;
  // The fill's gradient colours from the top right to the bottom left; default
  // ["primaryBegin", "primaryEnd"].
  std::optional<std::vector<Color>> fill;
  std::function<void()> onTap;
};

class BorderIconButton final : public ThemedButton {
 public:
  using Options = BorderIconButtonOptions;
  explicit BorderIconButton(Options options);

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] std::vector<BoxShadow> paintedShadows() const override;
  [[nodiscard]] double paintedShadowRadius(double width, double height) const override;
  [[nodiscard]] double ringRadius() const override { return options_.radius; }

 private:
  Options options_;
};

}  // namespace moravin
