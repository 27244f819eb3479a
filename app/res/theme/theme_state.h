// The inputs every theme-dependent value is computed from: dark or light, the theme colour
// (1..8) and the window tint settings. Plain value type.
#pragma once

namespace moravin {

struct ThemeState {
  bool dark = false;
  int themeColor = 1;
  bool solid = false;     // windows tinted with the theme colour
  double opacity = 1.0;   // strength of that tint

  bool operator==(const ThemeState&) const = default;
};

}  // namespace moravin
