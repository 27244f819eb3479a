// The look shared by the event editors' pages, cards, rows and menus: one style sheet on
// the screen, in the theme's named colours (so a theme switch restyles open editors by
// itself) and sizes times scaleFactor, plus the icon pictures of the editors. UI thread.
#pragma once

#include <optional>
#include <string_view>

#include "utils/color.h"

namespace Gtk {
class Image;
class Label;
class Widget;
}

namespace moravin {

class EditorStyle final {
 public:
  EditorStyle() = delete;
  // Puts the sheet on the default screen once.
  static void install();
  // A managed image of an image key (its SVG), `size` logical px square before scaling,
  // tinted in the theme colour `tint` (or "white") when given; without one, a dark line
  // picture as drawn, drawn light in dark mode.
  [[nodiscard]] static Gtk::Image* icon(std::string_view key, double size, std::optional<std::string_view> tint);
  static void addClass(Gtk::Widget& widget, const char* cls);
};

}  // namespace moravin
