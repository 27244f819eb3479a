/*
 * Builds box paths on a Cairo context and fills them. The two path builders only append to the
 * current path and leave filling to the caller; softShadow() does its own filling and leaves the
 * source colour changed.
 */
#include "modules/home/views/zidevivira/grid_shapes.h"

#include <algorithm>
#include <cmath>

namespace moravin {

void GridShapes::roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // A 40 x 20 box with radius 30 gets r = 10. The sides must not be negative, since std::clamp
  // needs an upper bound of at least 0.
  const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
  if (r <= 0) {
    cairo_rectangle(cr, x, y, width, height);
    return;
  }
  // Without a new sub-path, cairo_arc would draw a line from the current point to the first
  // corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void GridShapes::topRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // Radii larger than the sides allow are scaled down together, as rounded boxes do.
  const double r = std::clamp(radius, 0.0, std::min(width / 2, height));
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x, y + height);
  cairo_line_to(cr, x, y + r);
  if (r > 0) cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_line_to(cr, x + width - r, y);
  if (r > 0) cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
  cairo_line_to(cr, x + width, y + height);
  cairo_close_path(cr);
}

void GridShapes::setColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

// Paints the widest layer first; with blur 10 the spreads are 5, 4, 3, 2 and 1. Each carries a
// fifth of the alpha, so the tint builds up towards the box, where all five overlap. It also
// covers the box area, so draw it before the box.
void GridShapes::softShadow(cairo_t* cr, double x, double y, double width, double height, double radius, Color color,
                            double offsetY, double blur) {
  constexpr int kLayers = 5;
  for (int i = kLayers; i >= 1; --i) {
    const double spread = blur * i / kLayers / 2;
    roundedRect(cr, x - spread, y + offsetY - spread, width + 2 * spread, height + 2 * spread, radius + spread);
    setColor(cr, color.withAlpha(color.alpha() / kLayers));
    cairo_fill(cr);
  }
}

}  // namespace moravin
