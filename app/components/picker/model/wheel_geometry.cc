#include "components/picker/model/wheel_geometry.h"

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {
constexpr double kQuarterTurn = M_PI / 2;
}  // namespace

WheelGeometry::WheelGeometry(double rowHeight, double diameterRatio, double squeeze)
    : rowHeight_(std::max(1.0, rowHeight)), diameterRatio_(diameterRatio), squeeze_(squeeze > 0 ? squeeze : 1) {}

WheelGeometry WheelGeometry::flat(double rowHeight) { return {rowHeight, 0, 1}; }

WheelGeometry WheelGeometry::cylinder(double rowHeight, double diameterRatio, double squeeze) {
  return {rowHeight, diameterRatio, squeeze};
}

// On the cylinder a row's arc from the centre is its flat distance divided by the
// squeeze; the angle is that arc over the radius, and the viewer sees R sin(angle).
WheelGeometry::Placement WheelGeometry::place(double offset, double height) const {
  if (isFlat() || height <= 0) return {offset * rowHeight_, 1, true};
  const double r = radius(height);
  const double angle = offset * rowHeight_ / squeeze_ / r;
  if (std::abs(angle) >= kQuarterTurn) return {std::copysign(r, angle), 0, false};
  return {r * std::sin(angle), std::cos(angle), true};
}

double WheelGeometry::offsetAt(double y, double height) const {
  if (isFlat() || height <= 0) return y / rowHeight_;
  const double r = radius(height);
  const double angle = std::asin(std::clamp(y / r, -1.0, 1.0));
  return angle * r * squeeze_ / rowHeight_;
}

double WheelGeometry::pixelsPerRow() const { return isFlat() ? rowHeight_ : rowHeight_ / squeeze_; }

int WheelGeometry::reach(double height) const {
  if (isFlat() || height <= 0) return static_cast<int>(std::ceil(std::max(0.0, height) / rowHeight_ / 2)) + 1;
  return static_cast<int>(std::ceil(kQuarterTurn * radius(height) * squeeze_ / rowHeight_));
}

}  // namespace moravin
