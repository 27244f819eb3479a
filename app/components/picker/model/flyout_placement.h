// Where the drop-down pickers' flyout opens over its button, in the coordinates of the
// window area it is shown in. 400 high, about 164 above the button's top; kept inside the
// area: moved left where it would pass the right edge, shortened where the area is too
// low for it, so its cancel and confirm row stays reachable. Pure.
#pragma once

namespace moravin {

struct FlyoutRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const FlyoutRect&) const = default;
};

class FlyoutPlacement final {
 public:
  FlyoutPlacement() = delete;
  static constexpr double kHeight = 400;
  static constexpr double kAboveButton = 164;
  static constexpr double kBottomGap = 8;
  static constexpr double kTopWhenHigh = 30;
  static constexpr double kMinWidth = 220;  // times the scale factor

  // (buttonX, buttonY): the button's top-left corner; areaWidth/areaHeight: the area the
  // flyout opens in; windowWidth: the window's width.
  [[nodiscard]] static FlyoutRect place(double buttonX, double buttonY, double buttonWidth, double areaWidth,
                                        double areaHeight, double windowWidth, double scale);
};

}  // namespace moravin
