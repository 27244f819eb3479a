// The rounded-box path the drawn components share. Stateless; UI thread.
#pragma once

#include <cairomm/context.h>

namespace moravin {

class RoundedPath final {
 public:
  RoundedPath() = delete;

  // Adds a closed sub-path of the box with every corner rounded by `radius`, which is
  // kept between 0 and half the shorter side. The caller fills, strokes or clips it.
  static void add(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                  double radius);
  // The same with the two top corners rounded by `top` and the two bottom ones by
  // `bottom` (a sheet rising from the window's foot has square bottom corners).
  static void add(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                  double top, double bottom);
};

}  // namespace moravin
