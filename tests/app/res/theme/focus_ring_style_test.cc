// The ring's colour against every surface of every theme, and its sizes at a desktop
// scale: the pale theme colours (golden, spring, summer) are below 2:1 on white, so a ring
// in the plain theme colour all but vanishes.
#include "res/theme/focus_ring_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {
namespace {

double luminanceOf(Color c) {
  const auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

double contrastOf(Color a, Color b) {
  const double la = luminanceOf(a), lb = luminanceOf(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FocusRingStyle, StandsOutThreeToOneOnEverySurfaceOfEveryTheme) {
  const char* const surfaces[] = {"scaffoldBg", "bodyBg", "dialogBg", "cardBg", "menuBg", "textFill", "textFill2"};
  for (const bool dark : {false, true}) {
    for (int themeColor = 1; themeColor <= 8; ++themeColor) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(themeColor));
      const Color ring = FocusRingStyle::colour(ThemeState{dark, themeColor});
      for (const char* surface : surfaces) {
        EXPECT_GE(contrastOf(ring, ZQColors::resolve(surface, dark, themeColor)), 3.0) << surface;
      }
      // Light: also on the theme colour itself (filled buttons, chosen chips, today).
      if (!dark) EXPECT_GE(contrastOf(ring, ZQColors::resolve("primary", dark, themeColor)), 3.0);
    }
  }
}

TEST(FocusRingStyle, FollowsTheDesktopScale) {
  const double saved = scaleFactor;
  scaleFactor = 2;
  const ThemeState light;
  // 4 px wide; outside: 2 px off the edge, corners of 10 + 2 + 4; inside: 6 px in, 10 - 2.
  const std::string outside = FocusRingStyle::css("button", light, 10);
  const std::string inside = FocusRingStyle::css("button", light, 10, FocusRingStyle::Place::inside);
  scaleFactor = saved;
  EXPECT_NE(outside.find("outline-width: 4px; outline-offset: 2px; -gtk-outline-radius: 16px;"), std::string::npos)
      << outside;
  EXPECT_NE(inside.find("outline-width: 4px; outline-offset: -6px; -gtk-outline-radius: 8px;"), std::string::npos)
      << inside;
}

}  // namespace
}  // namespace moravin
