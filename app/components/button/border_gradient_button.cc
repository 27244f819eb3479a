/*
 * Builds a gradient text button whose box, focus ring and shadow start from one corner radius, 50
 * times scaleFactor. The constructor places the label with scaled margins and fixes the size;
 * css() lays the gradient out over that same width and height.
 */
#include "components/button/border_gradient_button.h"

#include <fmt/format.h>

#include <algorithm>

#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

BorderGradientButton::BorderGradientButton(Options options)
    : LabelledButton(std::move(options)) {
  get_style_context()->add_class("border-gradient-button");
  makeLabel(options_.textStyle);
  // The cast drops the fraction: with scaleFactor 1.5 the 4.5 becomes 4.
  label_->set_margin_start(static_cast<int>(3 * scaleFactor));
  label_->set_margin_end(static_cast<int>(3 * scaleFactor));
  label_->set_margin_top(static_cast<int>(2 * scaleFactor));
  label_->set_margin_bottom(static_cast<int>(2 * scaleFactor));
  add(*label_);
  setFixedSize(options_.width, options_.height);
  restyle();
}

std::string BorderGradientButton::css() const {
  const std::string image = gradient({ZQColors::getColor("primaryBegin"), ZQColors::getColor("primaryEnd")},
                                     BoxAlignment::centerLeft(), BoxAlignment::centerRight(), options_.width,
                                     options_.height);
  return fmt::format(
      "button, button:disabled {{ background-image: {}; border: {} solid {}; border-radius: {}; }}\n",
      image, px(1.8 * scaleFactor), options_.borderColor.toCss(), px(50 * scaleFactor));
}

std::vector<BoxShadow> BorderGradientButton::paintedShadows() const { return options_.shadows; }

// Must match the border radius in css(), or the ring would leave the border's curve.
double BorderGradientButton::ringRadius() const { return 50 * scaleFactor; }

double BorderGradientButton::paintedShadowRadius(double width, double height) const {
  // A box of 80 by 30 at scaleFactor 1 gives min(50, 15) = 15.
  return std::min(50 * scaleFactor, std::min(width, height) / 2);
}

}  // namespace moravin
