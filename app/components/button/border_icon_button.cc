/*
 * Makes a circle from a square box: the side is twice the radius, and the border, ring, ripple and
 * shadow take their rounding from that same radius. The shadow is made from the theme's "primary",
 * while the fill uses theme colours only when the options give none.
 */
#include "components/button/border_icon_button.h"

#include <fmt/format.h>

#include <algorithm>

#include "res/theme/zq_colors.h"

namespace moravin {

// The base is initialised before options_, so onTap is read from the parameter before the move
// empties it.
BorderIconButton::BorderIconButton(Options options)
    : ThemedButton(options.onTap, /*ripple=*/true), options_(std::move(options)) {
  get_style_context()->add_class("border-icon-button");
  if (options_.icon) add(*options_.icon);
  // The cast drops the fraction: a radius of 22.3 gives a side of 44, and paintedShadowRadius()
  // for that box is then 22.
  const int side = static_cast<int>(2 * options_.radius);
  setFixedSize(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  setRippleRadius(options_.radius);
  restyle();
}

std::string BorderIconButton::css() const {
  const std::vector<Color> fill =
      options_.fill.value_or(std::vector<Color>{ZQColors::getColor("primaryBegin"), ZQColors::getColor("primaryEnd")});
  const double side = 2 * options_.radius;
  const std::string image = gradient(fill, BoxAlignment::topRight(), BoxAlignment::bottomLeft(), side, side);
  // Without an action the button looks the same: the disabled state keeps every paint.
  return fmt::format(
      "button, button:disabled {{ border: {} solid {}; border-radius: {}; background-color: {};"
      " background-image: {}; }}\n",
      px(options_.borderWidth.value_or(2)), options_.borderColor.toCss(), px(options_.radius),
      options_.backgroundColor.value_or(Color(0)).toCss(), image);
}

std::vector<BoxShadow> BorderIconButton::paintedShadows() const {
  return BoxShadows::getNormalShadow(ZQColors::getColor("primary").withOpacity(0.5), 0, 2, 3);
}

double BorderIconButton::paintedShadowRadius(double width, double height) const {
  return std::min(options_.radius, std::min(width, height) / 2);
}

}  // namespace moravin
