/*
 * Lays out a filled button in one of two forms. With an icon, a centred row holds icon and label
 * at their natural widths; without one, the label fills the row and shrinks to fit it. An infinite
 * width makes the button expand, a finite one is fixed. css() paints the gradient or the disabled
 * colour, and castShadows() chooses the shadows that paintedShadows() passes on.
 */
#include "components/button/gradient_button.h"

#include <fmt/format.h>

#include <algorithm>
#include <gtkmm/box.h>

#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

GradientButton::GradientButton(Options options) : LabelledButton(std::move(options)) {
  get_style_context()->add_class("gradient-button");
  const bool hasIcon = options_.icon != nullptr;
  // Beside an icon the label sits in a row of unlimited width: it is never shrunk.
  makeLabel(options_.textStyle.value_or(ZQTextStyles::textImportantNormal_White16()), /*shrink=*/!hasIcon);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, hasIcon ? 6 : 0);
  if (hasIcon) {
    row->set_halign(Gtk::ALIGN_CENTER);
    row->pack_start(*options_.icon, false, false);
    row->pack_start(*label_, false, false);
  } else {
    label_->set_margin_start(3);
    label_->set_margin_end(3);
    label_->set_margin_top(2);
    label_->set_margin_bottom(2);
    // Expanding and filling hands the label the row's whole width, against which it fits and
    // centres its text.
    row->pack_start(*label_, true, true);
  }
  add(*row);
  const bool fixedWidth = std::isfinite(options_.width);
  set_hexpand(!fixedWidth);
  // -1 is passed for an infinite width or an absent height, as neither is a size in pixels.
  setFixedSize(fixedWidth ? options_.width : -1, options_.height.value_or(-1));
  restyle();
}

std::vector<BoxShadow> GradientButton::castShadows() const {
  // The flag wins over the list: shadows given with it off are not cast. With it on, an empty list
  // still casts none, as the default replaces only an absent one.
  if (!options_.shadow) return {};
  return options_.shadows.value_or(BoxShadows::getNormalShadow(ZQColors::getColor("primary").withOpacity(0.15)));
}

// A radius of 50 on a box of 200 by 44 gives 22.
double GradientButton::paintedShadowRadius(double width, double height) const {
  // As the style sheet rounds the box: a radius larger than half a side is cut to it.
  return std::min(options_.radius, std::min(width, height) / 2);
}

std::string GradientButton::css() const {
  const std::vector<Color> colours =
      options_.gradientColors.value_or(std::vector<Color>{ZQColors::getColor("primaryBegin"),
                                                          ZQColors::getColor("primaryEnd")});
  const Color disabled = options_.disabledColor.value_or(ZQColors::getColor("disableButton"));
  // The disabled rule must remove the image, since CSS paints it over the background colour and
  // the gradient would hide it. An empty colour list gives "none" without calling gradient().
  return fmt::format(
      "button {{ background-image: {}; border-radius: {}; }}\n"
      "button:disabled {{ background-image: none; background-color: {}; }}\n",
      colours.empty() ? "none" : gradient(colours, options_.begin, options_.end, options_.width,
                                          options_.height.value_or(options_.width)),
      px(options_.radius), disabled.toCss());
}

}  // namespace moravin
