// Pictures of the grid and the day list (event icons, holiday badges, today's star) drawn
// at their size and tint once and kept, so drawing a page decodes no file. The cache is
// bounded and forgets everything when it fills up. UI thread.
#pragma once

#include <cairo.h>
#include <gdkmm/pixbuf.h>

#include <optional>
#include <string_view>

#include "utils/color.h"

namespace moravin {

class GridIcons final {
 public:
  // Enough for every icon in every tint a page shows; a theme switch may fill it once.
  static constexpr std::size_t kMaxEntries = 256;

  GridIcons() = delete;

  // The picture of an image key (its dark-mode file when `dark`) fitted in width x height,
  // tinted when a colour is given; null when the asset cannot be read.
  [[nodiscard]] static Glib::RefPtr<Gdk::Pixbuf> get(std::string_view key, bool svg, int width, int height,
                                                     std::optional<Color> tint, bool dark);
  // Paints the picture with its top-left corner at (x, y).
  static void paint(cairo_t* cr, const Glib::RefPtr<Gdk::Pixbuf>& picture, double x, double y, double opacity = 1);
  static void clear();
};

}  // namespace moravin
