#include "modules/home/views/zidevivira/grid_backings.h"

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

#include "modules/home/views/zidevivira/grid_shapes.h"

namespace moravin {

namespace {

struct MaskKey {
  int width;
  int height;
  double radius;
  bool operator==(const MaskKey&) const = default;
};

struct MaskKeyHash {
  std::size_t operator()(const MaskKey& k) const {
    std::size_t h = std::hash<int>()(k.width);
    h = h * 31 + std::hash<int>()(k.height);
    return h * 31 + std::hash<double>()(k.radius);
  }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceUnref>;

std::unordered_map<MaskKey, Surface, MaskKeyHash>& masks() {
  static std::unordered_map<MaskKey, Surface, MaskKeyHash> m;
  return m;
}

bool whole(double v) { return v == std::floor(v); }

// True when user space maps onto the pixels of the surface drawn into by a whole-pixel
// shift only, so that a mask placed at whole user coordinates lands on whole pixels.
bool onWholePixels(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !whole(m.x0) || !whole(m.y0)) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  return sx == 1 && sy == 1 && whole(ox) && whole(oy);
}

// The box's coverage, rasterised at the origin: shifting a path by whole pixels does not
// change the coverage the rasteriser gives each pixel.
cairo_surface_t* maskFor(int width, int height, double radius) {
  auto& cache = masks();
  const MaskKey key{width, height, radius};
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  cairo_t* m = cairo_create(mask.get());
  cairo_set_antialias(m, CAIRO_ANTIALIAS_FAST);
  GridShapes::roundedRect(m, 0, 0, width, height, radius);
  cairo_fill(m);
  cairo_destroy(m);
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (cache.size() >= GridBackings::kMaxMasks) cache.clear();
  return cache.emplace(key, std::move(mask)).first->second.get();
}

}  // namespace

void GridBackings::fill(cairo_t* cr, int x, int y, int width, int height, double radius, Color color) {
  if (width <= 0 || height <= 0) return;
  cairo_save(cr);
  GridShapes::setColor(cr, color);
  const bool masked = width <= kMaxMaskPixels / height && onWholePixels(cr);
  cairo_surface_t* mask = masked ? maskFor(width, height, radius) : nullptr;
  if (mask) {
    cairo_mask_surface(cr, mask, x, y);
  } else {
    GridShapes::roundedRect(cr, x, y, width, height, radius);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace moravin
