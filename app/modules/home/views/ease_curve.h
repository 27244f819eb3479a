// The "ease" timing curve of the home tab's slides (pager pages, list scrolling): the
// cubic Bezier (0.25, 0.1) (0.25, 1.0). Pure; any thread.
#pragma once

namespace moravin {

class EaseCurve final {
 public:
  EaseCurve() = delete;
  // Progress 0..1 of a slide at time fraction t (clamped to 0..1).
  [[nodiscard]] static double ease(double t);
};

}  // namespace moravin
