#include "res/theme/focus_ring_style.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "init/constants.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_system_ui_overlay_styles.h"

namespace moravin {
namespace {

// What the ring is drawn over: pages, cards, dialogs, menus, fields and the tinted
// countdown cards.
constexpr std::string_view kRingSurfaces[] = {"scaffoldBg", "bodyBg",       "dialogBg",     "cardBg",
                                              "menuBg",     "textFill",     "textFill2",    "divider",
                                              "appBar",     "cdbgCustom",   "cdbgBirthday", "cdbgMemorial",
                                              "cdbgFestival", "cdbgExam"};
// 20 steps of 5 % toward black or white: white and black clear 3:1 on every surface of
// their theme, so the last step always does.
constexpr int kRingMixSteps = 20;

double linearChannel(int value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Color mixToward(Color from, Color to, double t) {
  auto one = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return Color::fromARGB(0xff, one(from.red(), to.red()), one(from.green(), to.green()), one(from.blue(), to.blue()));
}

std::string ringPx(double v) { return fmt::format("{:g}px", std::round(v * 100) / 100); }

}  // namespace

double FocusRingStyle::luminance(Color c) {
  return 0.2126 * linearChannel(c.red()) + 0.7152 * linearChannel(c.green()) + 0.0722 * linearChannel(c.blue());
}

double FocusRingStyle::contrast(Color a, Color b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color FocusRingStyle::colour(const ThemeState& theme) {
  std::vector<Color> surfaces;
  for (const std::string_view name : kRingSurfaces) {
    surfaces.push_back(ZQColors::resolve(name, theme.dark, theme.themeColor).withAlpha(0xff));
  }
  // The window tinted with the theme colour.
  surfaces.push_back(ZQSystemUiOverlayStyles::forState(theme).navigationBarColor.withAlpha(0xff));
  // On the light theme the ring is dark enough to show on the theme colour too: on a filled
  // button, a chosen chip, today's badge and the coloured shadows under them. (On the dark
  // one no colour stands out 3:1 from both the near-black surfaces and a mid-bright theme
  // colour; the dark surfaces win.)
  if (!theme.dark) surfaces.push_back(ZQColors::resolve("primary", theme.dark, theme.themeColor).withAlpha(0xff));
  const auto lowest = [&](Color ring) {
    double least = 21;
    for (const Color& s : surfaces) least = std::min(least, contrast(ring, s));
    return least;
  };
  const Color primary = ZQColors::resolve("primary", theme.dark, theme.themeColor).withAlpha(0xff);
  const Color end = theme.dark ? Color(0xFFFFFFFF) : Color(0xFF000000);
  for (int step = 0; step < kRingMixSteps; ++step) {
    const Color ring = mixToward(primary, end, static_cast<double>(step) / kRingMixSteps);
    if (lowest(ring) >= kMinContrast) return ring;
  }
  return end;
}

Color FocusRingStyle::colour() { return colour(ThemeService::getInstance().state()); }

double FocusRingStyle::width() { return std::max(2.0, std::round(2 * scaleFactor)); }

double FocusRingStyle::gap() { return std::max(1.0, std::round(1 * scaleFactor)); }

namespace {

std::string ringRule(std::string_view selector, const std::string& colour, FocusRingStyle::Corners radii,
                     FocusRingStyle::Place place) {
  const double line = FocusRingStyle::width();
  // The toolkit strokes the ring `line` wide outside a box `offset` beyond the control's
  // edge; its corner radius is the outer one, so it stays the same distance from the
  // control's own rounded corners all round.
  const double offset = place == FocusRingStyle::Place::outside ? FocusRingStyle::gap() : -(FocusRingStyle::gap() + line);
  const auto outer = [&](double radius) { return radius <= 0 ? 0 : std::max(0.0, radius + offset + line); };
  std::string corners = ringPx(outer(radii.topLeft));
  if (radii.topRight != radii.topLeft || radii.bottomRight != radii.topLeft || radii.bottomLeft != radii.topLeft) {
    corners += " " + ringPx(outer(radii.topRight)) + " " + ringPx(outer(radii.bottomRight)) + " " +
               ringPx(outer(radii.bottomLeft));
  }
  return fmt::format("{}:focus {{ outline-color: {}; outline-style: solid; outline-width: {}; outline-offset: {};"
                     " -gtk-outline-radius: {}; }}\n",
                     selector, colour, ringPx(line), ringPx(offset), corners);
}

FocusRingStyle::Corners sameCorners(double radius) { return {radius, radius, radius, radius}; }

}  // namespace

std::string FocusRingStyle::css(std::string_view selector, const ThemeState& theme, double radius, Place place) {
  return ringRule(selector, colour(theme).toCss(), sameCorners(radius), place);
}

std::string FocusRingStyle::namedCss(std::string_view selector, double radius, Place place) {
  return ringRule(selector, "@focusRing", sameCorners(radius), place);
}

std::string FocusRingStyle::namedCss(std::string_view selector, Corners radii, Place place) {
  return ringRule(selector, "@focusRing", radii, place);
}

std::string FocusRingStyle::css(std::string_view selector, double radius, Place place) {
  return css(selector, ThemeService::getInstance().state(), radius, place);
}

}  // namespace moravin
