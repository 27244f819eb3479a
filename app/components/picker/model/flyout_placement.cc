#include "components/picker/model/flyout_placement.h"

#include <algorithm>

namespace moravin {

FlyoutRect FlyoutPlacement::place(double buttonX, double buttonY, double buttonWidth, double areaWidth,
                                  double areaHeight, double windowWidth, double scale) {
  FlyoutRect r;
  double t = buttonY - kAboveButton;
  if (t + kHeight > areaHeight) {
    t = areaHeight - kHeight - kBottomGap;  // ends 8 above the bottom
  } else if (t < 0) {
    t = kTopWhenHigh;
  }
  r.top = std::clamp(t, 0.0, std::max(0.0, areaHeight));
  r.height = kHeight;
  // An area too low for the whole flyout: shorten it so it ends 8 above the bottom
  // rather than running past it with its buttons out of reach.
  if (r.top + r.height > areaHeight - kBottomGap) r.height = std::max(0.0, areaHeight - kBottomGap - r.top);
  r.width = std::max(buttonWidth, std::min(kMinWidth * scale, windowWidth));
  r.left = buttonX;
  // Near the right edge: moved left so the flyout ends at the edge (never past the left).
  if (r.left + r.width > areaWidth) r.left = std::max(0.0, areaWidth - r.width);
  return r;
}

}  // namespace moravin
