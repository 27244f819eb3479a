#include "modules/home/views/zidevivira/grid_icons.h"

#include <gdk/gdk.h>

#include <fmt/format.h>

#include <string>
#include <unordered_map>

#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_images.h"

namespace moravin {

namespace {
std::unordered_map<std::string, Glib::RefPtr<Gdk::Pixbuf>>& cache() {
  static std::unordered_map<std::string, Glib::RefPtr<Gdk::Pixbuf>> c;
  return c;
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> GridIcons::get(std::string_view key, bool svg, int width, int height,
                                         std::optional<Color> tint, bool dark) {
  const std::string id =
      fmt::format("{}|{}|{}|{}|{}|{}", key, svg, width, height, tint ? tint->toHex() : std::string("-"), dark);
  auto& c = cache();
  if (auto it = c.find(id); it != c.end()) return it->second;
  const std::string path = ZQImages::getImgPath(key, svg ? ImageFormat::svg : ImageFormat::png, dark);
  Glib::RefPtr<Gdk::Pixbuf> picture = path.empty() ? Glib::RefPtr<Gdk::Pixbuf>()
                                                   : ZQImageLoader::render(path, width, height, tint);
  if (c.size() >= kMaxEntries) c.clear();
  c.emplace(id, picture);
  return picture;
}

void GridIcons::paint(cairo_t* cr, const Glib::RefPtr<Gdk::Pixbuf>& picture, double x, double y, double opacity) {
  if (!picture) return;
  cairo_save(cr);
  gdk_cairo_set_source_pixbuf(cr, picture->gobj(), x, y);
  if (opacity >= 1) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

void GridIcons::clear() { cache().clear(); }

}  // namespace moravin
