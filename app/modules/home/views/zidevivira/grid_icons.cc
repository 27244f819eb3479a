/*
 * Two maps back the drawing: one goes from a request's text key to the rendered pixbuf, the other
 * from that pixbuf's address to the Cairo surface painted from it. get() fills the first, and
 * paint() fills the second the first time it meets a picture. Each map is emptied whole when a new
 * entry finds it at kMaxEntries, independently of the other, while clear() drops both.
 */
#include "modules/home/views/zidevivira/grid_icons.h"

#include <gdk/gdk.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "modules/home/views/zidevivira/grid_shapes.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_images.h"

namespace moravin {

namespace {
std::unordered_map<std::string, Glib::RefPtr<Gdk::Pixbuf>>& cache() {
  static std::unordered_map<std::string, Glib::RefPtr<Gdk::Pixbuf>> c;
  return c;
}

// A picture as Cairo paints it, converted once: a page paints the same few icons hundreds
// of times, and every conversion copies and premultiplies the whole picture. The picture
// is held, so that its address is not reused while its entry stands.
struct Painted {
  Glib::RefPtr<Gdk::Pixbuf> picture;
  std::unique_ptr<cairo_surface_t, SurfaceUnref> surface;
};
std::unordered_map<const GdkPixbuf*, Painted>& painted() {
  static std::unordered_map<const GdkPixbuf*, Painted> p;
  return p;
}

cairo_surface_t* surfaceOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  auto& p = painted();
  if (auto it = p.find(picture->gobj()); it != p.end()) return it->second.surface.get();
  // Clearing comes before the insert, so the entry returned below survives it. The pointer is
  // borrowed from the map and lasts only until a later miss at the limit or clear(), so use it at
  // once.
  if (p.size() >= GridIcons::kMaxEntries) p.clear();
  Painted entry{picture, std::unique_ptr<cairo_surface_t, SurfaceUnref>(
                             gdk_cairo_surface_create_from_pixbuf(picture->gobj(), 1, nullptr))};
  return p.emplace(picture->gobj(), std::move(entry)).first->second.surface.get();
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> GridIcons::get(std::string_view key, bool svg, int width, int height,
                                         std::optional<Color> tint, bool dark) {
  // All six arguments go into the key: "star" as an untinted light 16 x 16 SVG gives
  // "star|true|16|16|-|false".
  const std::string id =
      fmt::format("{}|{}|{}|{}|{}|{}", key, svg, width, height, tint ? tint->toHex() : std::string("-"), dark);
  auto& c = cache();
  if (auto it = c.find(id); it != c.end()) return it->second;
  const std::string path = ZQImages::getImgPath(key, svg ? ImageFormat::svg : ImageFormat::png, dark);
  Glib::RefPtr<Gdk::Pixbuf> picture = path.empty() ? Glib::RefPtr<Gdk::Pixbuf>()
                                                   : ZQImageLoader::render(path, width, height, tint);
  if (c.size() >= kMaxEntries) c.clear();
  // A null picture is stored as well, so an asset that failed is not tried again on every draw,
  // only after the cache has been emptied.
  c.emplace(id, picture);
  return picture;
}

void GridIcons::paint(cairo_t* cr, const Glib::RefPtr<Gdk::Pixbuf>& picture, double x, double y, double opacity) {
  if (!picture) return;
  cairo_save(cr);
  cairo_set_source_surface(cr, surfaceOf(picture), x, y);
  if (opacity >= 1) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

void GridIcons::clear() {
  cache().clear();
  painted().clear();
}

}  // namespace moravin
