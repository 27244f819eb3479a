// Small Cairo helpers shared by the grid and the day list. Stateless; UI thread.
#pragma once

#include <cairo.h>

#include "utils/color.h"

namespace moravin {

// Deleter for a std::unique_ptr that owns a Cairo surface.
struct SurfaceUnref {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

class GridShapes final {
 public:
  GridShapes() = delete;

  // A rectangle path with every corner rounded by `radius`, which shrinks to half the
  // shorter side (a square with a large radius becomes a circle).
  static void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);
  // A rectangle path with the top corners rounded (radii scaled down to fit the height)
  // and square bottom corners.
  static void topRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);
  static void setColor(cairo_t* cr, Color color);
  // A box shadow of `color` offset down by `offsetY` and blurred by `blur`, drawn as a
  // few widening translucent layers of the rounded box.
  static void softShadow(cairo_t* cr, double x, double y, double width, double height, double radius, Color color,
                         double offsetY, double blur);
};

}  // namespace moravin
