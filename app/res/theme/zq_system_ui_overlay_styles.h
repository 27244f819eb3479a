// The style of the window's system bars for the current theme, and the fixed style of pages
// drawn over a dark picture. UI thread for systemUIOverlayStyle(); forState() is pure.
#pragma once

#include "res/theme/system_ui_overlay_style.h"
#include "res/theme/theme_state.h"

namespace moravin {

class ZQSystemUiOverlayStyles final {
 public:
  ZQSystemUiOverlayStyles() = delete;

  [[nodiscard]] static SystemUiOverlayStyle systemUIOverlayStyle();
  // The navigation bar takes "primary" at opacity x 0.2 over "accent" when windows are
  // tinted, else "scaffoldBg"; icons and status bar follow dark or light.
  [[nodiscard]] static SystemUiOverlayStyle forState(const ThemeState& theme);
  [[nodiscard]] static SystemUiOverlayStyle getSystemUIOverlayStyleByLight();
};

}  // namespace moravin
