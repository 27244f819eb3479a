// The one look of the keyboard's focus on every control: its colour, line width and gap,
// and the style sheet rule that draws it on a widget. The colour is the theme colour
// darkened (light theme) or lightened (dark theme) until it stands out at least 3:1
// from every surface the theme paints, so a pale theme colour still gives a visible ring.
// UI thread.
#pragma once

#include <string>
#include <string_view>

#include "res/theme/theme_state.h"
#include "utils/color.h"

namespace moravin {

class FocusRingStyle final {
 public:
  FocusRingStyle() = delete;

  // The contrast the ring keeps against each surface of its theme.
  static constexpr double kMinContrast = 3.0;

  [[nodiscard]] static Color colour(const ThemeState& theme);
  // Of the theme in force.
  [[nodiscard]] static Color colour();
  // Line width and the gap between a control's edge and its ring, in scaled px.
  [[nodiscard]] static double width();
  [[nodiscard]] static double gap();

  // Where the ring lies: outside the control's edge, or inside it for a control that
  // reaches the edge of what holds it (the window, a field's box, a menu), where a ring
  // outside would be cut off.
  enum class Place { outside, inside };
  // The rule for `selector` (one selector; the focused state is added to it): the ring
  // follows corners rounded by `radius` (the control's own corner radius, scaled px; a
  // pill gives half its height or more). In the colour of `theme`, of the theme in force,
  // or named: the "@focusRing" the theme's style sheet defines, for sheets loaded once
  // that must follow a theme switch.
  [[nodiscard]] static std::string css(std::string_view selector, const ThemeState& theme, double radius = 0,
                                       Place place = Place::outside);
  [[nodiscard]] static std::string css(std::string_view selector, double radius = 0, Place place = Place::outside);
  [[nodiscard]] static std::string namedCss(std::string_view selector, double radius = 0,
                                            Place place = Place::outside);
  // A control whose corners differ, such as a button filling a card's rounded corner
  // and square elsewhere.
  struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  };
  [[nodiscard]] static std::string namedCss(std::string_view selector, Corners radii, Place place = Place::outside);

  // WCAG relative luminance (0..1) and contrast ratio (1..21) of opaque colours.
  [[nodiscard]] static double luminance(Color c);
  [[nodiscard]] static double contrast(Color a, Color b);
};

}  // namespace moravin
