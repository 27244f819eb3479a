// Builds pictures from the image table's assets: decoded images for custom drawing and
// image widgets, SVG drawn at the asked size, raster scaled to fit keeping proportions,
// both optionally tinted with one colour (every pixel takes the colour, keeping its own
// coverage). UI thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>

#include <optional>
#include <string_view>

#include "utils/color.h"
#include "res/theme/zq_images.h"

namespace moravin {

class ZQImageLoader final {
 public:
  ZQImageLoader() = delete;

  // The asset ("assets/images/tab_home.png") decoded at its own size; null when it cannot
  // be read.
  [[nodiscard]] static Glib::RefPtr<Gdk::Pixbuf> loadAssetImage(std::string_view assetPath);
  // The asset drawn to fit inside width x height (a size <= 0 takes the picture's own),
  // keeping its proportions, tinted when a colour is given; null when it cannot be read.
  [[nodiscard]] static Glib::RefPtr<Gdk::Pixbuf> render(std::string_view assetPath, int width, int height,
                                                         std::optional<Color> tint = std::nullopt);
  // A managed image widget of an image key; an empty image for an unknown key or an
  // unreadable file.
  [[nodiscard]] static Gtk::Image* getImage(std::string_view key, std::optional<Color> color = std::nullopt,
                                            ImageFormat format = ImageFormat::png, int width = -1, int height = -1);
  // The tint of the dark line pictures (drawn in the light theme's "textPowerful"): none
  // in light mode, the dark theme's "textPowerful" in dark mode, where the pictures as
  // drawn all but vanish into the background.
  [[nodiscard]] static std::optional<Color> inkTint();
  // Replaces every pixel's colour by `color`, scaling its alpha by the colour's.
  static void tint(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, Color color);
};

}  // namespace moravin
