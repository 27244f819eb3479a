/*
 * Sizes an outlined text button by its label and the given limits. GTK asks for width and height
 * through the two overrides, which pass their figures through clampSize(); css() draws the frame
 * from the same options.
 */
#include "components/button/border_text_button.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

// Raises v to lo, then cuts it to hi but never below lo: v 50, lo 80, hi 60 gives 80. An infinite
// hi sets no limit, and a fraction rounds up, so a lower limit of 40.2 yields 41.
int clampSize(int v, double lo, double hi) {
  double out = std::max<double>(v, lo);
  if (std::isfinite(hi)) out = std::min(out, std::max(lo, hi));
  return static_cast<int>(std::ceil(out));
}

}  // namespace

BorderTextButton::BorderTextButton(Options options) : LabelledButton(std::move(options)) {
  get_style_context()->add_class("border-text-button");
  makeLabel(options_.textStyle);
  add(*label_);
  restyle();
}

void BorderTextButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Button::get_preferred_width_vfunc(minimum, natural);
  // Both figures get the same limits, which keeps the minimum from passing the natural width.
  minimum = clampSize(minimum, options_.minWidth, options_.maxWidth);
  natural = clampSize(natural, options_.minWidth, options_.maxWidth);
}

void BorderTextButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // The box has the given height; the limits still hold.
  const int h = static_cast<int>(std::ceil(options_.height));
  // The label's own height is not asked for: height 36 with minHeight 40 gives 40.
  minimum = natural = clampSize(h, options_.minHeight, options_.maxHeight);
}

std::string BorderTextButton::css() const {
  const Insets& p = options_.padding;
  return fmt::format(
      "button {{ border: {} solid {}; border-radius: {}; padding: {} {} {} {}; }}\n"
      "button:disabled {{ background-color: {}; }}\n",
      px(options_.borderWidth), options_.borderColor.toCss(), px(options_.radius), px(p.top), px(p.right),
      px(p.bottom), px(p.left), ZQColors::getColor("disable").toCss());
}

}  // namespace moravin
