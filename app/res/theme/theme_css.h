// The style sheet that carries the theme tables to GTK: every named colour as a CSS colour
// (@primary, @scaffoldBg, ...), every text style, input border and shadow as a class of its
// own name, and the window background for the current variant. Pure text; the CSS provider
// bridge loads it.
#pragma once

#include <string>

#include "res/theme/theme_state.h"

namespace moravin {

class ThemeCss final {
 public:
  ThemeCss() = delete;

  [[nodiscard]] static std::string build(const ThemeState& theme);

  // Every text size is multiplied by this (the desktop scale; 1 by default).
  static void setTextScale(double scale);
  [[nodiscard]] static double textScale();
};

}  // namespace moravin
