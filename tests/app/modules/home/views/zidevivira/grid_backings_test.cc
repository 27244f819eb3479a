#include "modules/home/views/zidevivira/grid_backings.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

#include "modules/home/views/zidevivira/grid_shapes.h"

namespace moravin {
namespace {

constexpr int kSide = 300;

struct Surface {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  explicit Surface(double scale) {
    // A backdrop the translucent fills blend with.
    cairo_set_source_rgb(cr, 0.9, 0.6, 0.3);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
  }
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  bool operator==(const Surface& other) const {
    cairo_surface_flush(surface);
    cairo_surface_flush(other.surface);
    const int bytes = cairo_image_surface_get_stride(surface) * kSide;
    return std::memcmp(cairo_image_surface_get_data(surface), cairo_image_surface_get_data(other.surface), bytes) == 0;
  }
};

// The backings stand in for filling the rounded path with the quick rasteriser: the same
// pixels on whole pixels (through a mask), on a scaled surface and for a box too large to
// keep (through the path).
TEST(GridBackings, PaintsWhatTheRoundedPathPaints) {
  struct Case {
    const char* name;
    int x, y, width, height;
    double radius;
    Color color;
    double scale;
  };
  const Case kCases[] = {
      {"one-line backing", 2, 40, 51, 21, 3, Color(0x0D1A1A1A), 1},
      {"two-line backing, opaque", 3, 5, 40, 38, 3, Color(0xFF336699), 1},
      {"radius of a 1.5 scale", 1, 1, 60, 25, 4.5, Color(0x66FFFFFF), 1},
      {"radius past half the height", 0, 10, 30, 4, 3, Color(0x80FF0000), 1},
      {"no radius", 5, 5, 20, 20, 0, Color(0x80FF0000), 1},
      {"scaled surface", 2, 2, 30, 21, 3, Color(0x40000000), 1.5},
      {"too large to keep", 4, 4, 280, 260, 3, Color(0x30102030), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Surface viaBackings(c.scale);
    Surface viaPath(c.scale);
    // Twice, so the second fill takes the kept mask.
    for (int i = 0; i < 2; ++i) GridBackings::fill(viaBackings.cr, c.x, c.y, c.width, c.height, c.radius, c.color);
    for (int i = 0; i < 2; ++i) {
      GridShapes::roundedRect(viaPath.cr, c.x, c.y, c.width, c.height, c.radius);
      GridShapes::setColor(viaPath.cr, c.color);
      cairo_set_antialias(viaPath.cr, CAIRO_ANTIALIAS_FAST);
      cairo_fill(viaPath.cr);
    }
    EXPECT_TRUE(viaBackings == viaPath);
  }
}

}  // namespace
}  // namespace moravin
