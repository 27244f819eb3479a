/*
 * Turns asset paths into pixbufs: an SVG is drawn through librsvg and cairo, other files go
 * through the gdk-pixbuf loader, and a tint is applied last to the fresh pixels. loadAssetImage()
 * and getImage() both end in render(), but only getImage() keeps the results, in a map shared
 * between widgets. A file that cannot be read or drawn is logged and gives a null pixbuf; a path
 * that does not resolve gives one silently.
 */
#include "res/theme/gtk/zq_image_loader.h"

#include <atkmm/object.h>
#include <gdk/gdk.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr int kMaxSide = 4096;  // a larger asked size is a mistake; clamp rather than allocate
// Distinct pictures kept for image widgets: icons in a few sizes and colours per theme.
constexpr std::size_t kMaxShared = 256;

// Case-sensitive, and a bare ".svg" without a name before it does not count.
bool isSvg(std::string_view path) { return path.size() > 4 && path.substr(path.size() - 4) == ".svg"; }

Glib::RefPtr<Gdk::Pixbuf> renderSvg(const std::string& file, int width, int height) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
  if (handle == nullptr) {
    Logger::warning("theme", "cannot read {}: {}", file, error ? error->message : "unknown");
    g_clear_error(&error);
    return {};
  }
  gdouble w = 0;
  gdouble h = 0;
  // A document without a usable pixel size is treated as 64x64, which also keeps the divisions
  // below away from zero.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    w = 64;
    h = 64;
  }
  // Fit inside the box, keeping proportions.
  double scale = 1.0;
  // A 48x24 picture in a 32x32 box takes the smaller of 0.67 and 1.33 and comes out 32x16; given
  // only a width of 96 it scales by 2 to 96x48.
  if (width > 0 && height > 0) scale = std::min(width / w, height / h);
  else if (width > 0) scale = width / w;
  else if (height > 0) scale = height / h;
  // The lower bound matters for thin pictures: 1000x1 fitted into 100x100 has a height of 0.1,
  // which rounds to 0 and is raised to 1.
  const int outW = std::clamp(static_cast<int>(std::lround(w * scale)), 1, kMaxSide);
  const int outH = std::clamp(static_cast<int>(std::lround(h * scale)), 1, kMaxSide);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(outW), static_cast<double>(outH)};
  const gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!ok) {
    Logger::warning("theme", "cannot draw {}: {}", file, error ? error->message : "unknown");
    g_clear_error(&error);
    cairo_surface_destroy(surface);
    return {};
  }
  // Cairo stores premultiplied colour; this call converts it to the straight RGBA that tint()
  // works on. The result is a new reference, which Glib::wrap takes over.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, outW, outH);
  cairo_surface_destroy(surface);
  return pixbuf ? Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>();
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> ZQImageLoader::loadAssetImage(std::string_view assetPath) {
  return render(assetPath, -1, -1);
}

Glib::RefPtr<Gdk::Pixbuf> ZQImageLoader::render(std::string_view assetPath, int width, int height,
                                                 std::optional<Color> color) {
  const std::filesystem::path file = ZQImages::resolve(assetPath);
  if (file.empty()) return {};
  // Only the upper end is limited here, so zero and negative sizes pass through and still mean an
  // unconstrained side.
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  if (isSvg(assetPath)) {
    pixbuf = renderSvg(file.string(), width, height);
  } else {
    try {
      // Zero becomes -1, the value gdk-pixbuf takes for a side without a limit.
      pixbuf = Gdk::Pixbuf::create_from_file(file.string(), width > 0 ? width : -1, height > 0 ? height : -1, true);
    } catch (const Glib::Error& e) {
      Logger::warning("theme", "cannot read {}: {}", file.string(), e.what().raw());
      return {};
    }
  }
  if (pixbuf && color) {
    // tint() skips pictures without alpha. The added channel is fully opaque, so such a picture
    // becomes a solid block of the tint colour.
    if (!pixbuf->get_has_alpha()) pixbuf = pixbuf->add_alpha(false, 0, 0, 0);
    tint(pixbuf, *color);
  }
  return pixbuf;
}

std::optional<Color> ZQImageLoader::inkTint() {
  if (!ThemeService::getInstance().isDarkMode()) return std::nullopt;
  return ZQColors::getColor("textPowerful");
}

void ZQImageLoader::tint(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, Color color) {
  if (!pixbuf || !pixbuf->get_has_alpha() || pixbuf->get_n_channels() != 4) return;
  guint8* pixels = pixbuf->get_pixels();
  // Rows may be padded at the end, so each one is found by the stride and not by width times 4.
  const int stride = pixbuf->get_rowstride();
  for (int y = 0; y < pixbuf->get_height(); ++y) {
    guint8* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < pixbuf->get_width(); ++x, p += 4) {
      p[0] = static_cast<guint8>(color.red());
      p[1] = static_cast<guint8>(color.green());
      p[2] = static_cast<guint8>(color.blue());
      // Multiplied before dividing to keep precision: coverage 128 under a tint alpha of 128 gives
      // 16384 / 255 = 64, and an opaque tint leaves coverage as it was.
      p[3] = static_cast<guint8>(p[3] * color.alpha() / 255);
    }
  }
}

Gtk::Image* ZQImageLoader::getImage(std::string_view key, std::optional<Color> color, ImageFormat format, int width,
                                    int height) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  const std::string path = ZQImages::getImgPath(key, format);
  // Image widgets of one picture share its drawing: a page builds its bars and lists from
  // a handful of icons, and reading and drawing the file for each widget cost more than
  // the widgets. An image widget never changes the pixels it shows.
  using Key = std::tuple<std::string, int, int, std::optional<std::uint32_t>>;
  static std::map<Key, Glib::RefPtr<Gdk::Pixbuf>> shared;
  // The tint is part of the key, so a widget asking for a new colour gets its own drawing and
  // those already shown keep theirs.
  Key at{ZQImages::resolve(path).string(), width, height, color ? std::optional(color->value()) : std::nullopt};
  auto found = shared.find(at);
  if (found == shared.end()) {
    // Dropping everything is harmless to widgets on screen, as each holds its own reference; later
    // requests draw again.
    if (shared.size() >= kMaxShared) shared.clear();
    // A null result is kept too, so an unreadable file is not tried again for the same key until
    // the map is cleared.
    found = shared.emplace(std::move(at), render(path, width, height, color)).first;
  }
  if (found->second) image->set(found->second);
  // A picture is decoration: keep it out of the focus chain and the accessibility tree.
  image->set_can_focus(false);
  if (auto accessible = image->get_accessible()) accessible->set_role(static_cast<Atk::Role>(ATK_ROLE_REDUNDANT_OBJECT));
  return image;
}

}  // namespace moravin
