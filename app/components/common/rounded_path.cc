/*
 * Traces the box clockwise as four corner arcs; cairo joins one arc to the next with a straight
 * line, which forms the sides.
 */
#include "components/common/rounded_path.h"

#include <algorithm>
#include <cmath>

namespace moravin {

void RoundedPath::add(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius) {
  add(cr, x, y, width, height, radius, radius);
}

void RoundedPath::add(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double top, double bottom) {
  // A 100 x 40 box gives 20, so a top of 30 becomes 20. A negative size gives 0, which keeps
  // clamp's bounds in order.
  const double most = std::max(0.0, std::min(width, height) / 2);
  const double t = std::clamp(top, 0.0, most);
  const double b = std::clamp(bottom, 0.0, most);
  cr->begin_new_sub_path();
  cr->arc(x + width - t, y + t, t, -M_PI / 2, 0);
  cr->arc(x + width - b, y + height - b, b, 0, M_PI / 2);
  cr->arc(x + b, y + height - b, b, M_PI / 2, M_PI);
  cr->arc(x + t, y + t, t, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace moravin
