/*
 * Derives the system bar style from a ThemeState. systemUIOverlayStyle feeds the current state
 * into forState, whose result depends on its argument alone, while getSystemUIOverlayStyleByLight
 * returns constants and reads no theme.
 */
#include "res/theme/zq_system_ui_overlay_styles.h"

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

SystemUiOverlayStyle ZQSystemUiOverlayStyles::systemUIOverlayStyle() {
  return forState(ThemeService::getInstance().state());
}

SystemUiOverlayStyle ZQSystemUiOverlayStyles::forState(const ThemeState& theme) {
  SystemUiOverlayStyle style;
  if (theme.solid) {
    const Color primary = ZQColors::resolve("primary", theme.dark, theme.themeColor);
    const Color accent = ZQColors::resolve("accent", theme.dark, theme.themeColor);
    // The factor keeps the tint faint: opacity 1.0 lays "primary" at 0.2 over "accent", opacity
    // 0.5 at 0.1.
    style.navigationBarColor = Color::alphaBlend(primary.withOpacity(theme.opacity * 0.2), accent);
  } else {
    style.navigationBarColor = ZQColors::resolve("scaffoldBg", theme.dark, theme.themeColor);
  }
  // Icons take the brightness opposite to the theme so that they stand out from the bar.
  style.navigationBarIconBrightness = theme.dark ? Brightness::light : Brightness::dark;
  style.statusBarColor = Color(0);
  style.statusBarBrightness = theme.dark ? Brightness::dark : Brightness::light;
  style.statusBarIconBrightness = theme.dark ? Brightness::light : Brightness::dark;
  return style;
}

// The brightness values equal those forState gives for a dark theme; only the navigation bar
// differs, being fully transparent here.
SystemUiOverlayStyle ZQSystemUiOverlayStyles::getSystemUIOverlayStyleByLight() {
  SystemUiOverlayStyle style;
  style.navigationBarColor = Color(0);
  style.navigationBarIconBrightness = Brightness::light;
  style.statusBarColor = Color(0);
  style.statusBarBrightness = Brightness::dark;
  style.statusBarIconBrightness = Brightness::light;
  return style;
}

}  // namespace moravin
