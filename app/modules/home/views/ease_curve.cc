/*
 * Evaluates a cubic Bezier timing curve by solving its x for the parameter that matches the time,
 * then taking y there.
 */
#include "modules/home/views/ease_curve.h"

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {

constexpr double kX1 = 0.25;
constexpr double kY1 = 0.1;
constexpr double kX2 = 0.25;
constexpr double kY2 = 1.0;

// One coordinate of the curve at u; the end points are fixed at 0 and 1, so only the middle two
// are passed.
double bezier(double p1, double p2, double u) {
  const double v = 1 - u;
  return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

double slope(double p1, double p2, double u) {
  const double v = 1 - u;
  return 3 * v * v * p1 + 6 * v * u * (p2 - p1) + 3 * u * u * (1 - p2);
}

}  // namespace

double EaseCurve::ease(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Solve x(u) = t by Newton steps; x is monotonic for these control points.
  double u = t;
  for (int i = 0; i < 8; ++i) {
    const double d = slope(kX1, kX2, u);
    if (std::abs(d) < 1e-9) break;
    u = std::clamp(u - (bezier(kX1, kX2, u) - t) / d, 0.0, 1.0);
  }
  return bezier(kY1, kY2, u);
}

}  // namespace moravin
