/*
 * Draws an outlined pill: css() gives the frame and fill, paintedShadows() the shadows, none if
 * the options hold none. The constructor moves its options to the base and from then on works from
 * options_ alone, since the parameter is used up.
 */
#include "components/button/border_button.h"

#include <fmt/format.h>

#include <algorithm>

#include "res/theme/zq_colors.h"

namespace moravin {

BorderButton::BorderButton(Options options) : LabelledButton(std::move(options)) {
  get_style_context()->add_class("border-button");
  // A centred row of minimum width: the label is never shrunk.
  makeLabel(options_.textStyle, /*shrink=*/false);
  label_->set_halign(Gtk::ALIGN_CENTER);
  add(*label_);
  setFixedSize(options_.width, options_.height);
  restyle();
}

std::string BorderButton::css() const {
  return fmt::format(
      "button {{ border: 1px solid {}; border-radius: {}; padding: 2px 8px; background-color: {}; }}\n"
      "button:disabled {{ background-color: {}; }}\n",
      ZQColors::getColor("primary").toCss(), px(options_.height),
      options_.backgroundColor.value_or(Color(0)).toCss(), ZQColors::getColor("disable").toCss());
}

std::vector<BoxShadow> BorderButton::paintedShadows() const {
  return options_.shadows.value_or(std::vector<BoxShadow>{});
}

double BorderButton::paintedShadowRadius(double width, double height) const {
  // The style sheet's radius is the full height, but the shadow's is cut to half the shorter side:
  // 120 by 40 gives min(40, 20) = 20.
  return std::min(options_.height, std::min(width, height) / 2);
}

}  // namespace moravin
