/*
 * Pins a round gradient button to the lower end corner of its space, with a picture that follows
 * the theme. The constructor settles what depends on the radius; colours and picture are looked up
 * whenever css(), paintedShadows() and themeChanged() run.
 */
#include "components/button/floating_add_button.h"

#include <fmt/format.h>

#include <algorithm>

#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

FloatingAddButton::FloatingAddButton(double radius, std::string pageTag, std::function<void()> onTap)
    : ThemedButton(std::move(onTap), /*ripple=*/true), radius_(radius), pageTag_(std::move(pageTag)) {
  get_style_context()->add_class("floating-add-button");
  // Uses the member, as the parameter has been moved from by now.
  set_name("floating-add-" + pageTag_);
  const int side = static_cast<int>(2 * radius_);
  setFixedSize(side, side);
  set_margin_end(10);
  set_margin_bottom(10);
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_END);
  // Caps the ripple: a radius of 28 stays 28, one of 56 becomes 40.
  setRippleRadius(std::min(radius_, 40.0));
  // image_ is a member, not a managed widget, so it lives as long as the button. It is empty until
  // themeChanged() sets a picture.
  add(image_);
  restyle();
}

void FloatingAddButton::themeChanged() {
  // Set before rendering, because the tint below is chosen by it.
  tinted_ = ThemeService::getInstance().isDarkMode();
  const std::string path = ZQImages::getImgPath("floatAdd", ImageFormat::svg);
  auto pixbuf = ZQImageLoader::render(path, 20, 20,
                                      tinted_ ? std::optional<Color>(ZQColors::getColor("textPowerful")) : std::nullopt);
  // Without a pixbuf the picture shown before stays.
  if (pixbuf) image_.set(pixbuf);
}

std::string FloatingAddButton::css() const {
  const double side = 2 * radius_;
  const std::string image = gradient({ZQColors::getColor("primaryBegin").withOpacity(0.6),
                                      ZQColors::getColor("primaryEnd")},
                                     BoxAlignment::topLeft(), BoxAlignment::bottomRight(), side, side);
  return fmt::format("button, button:disabled {{ background-image: {}; border-radius: {}; }}\n", image, px(radius_));
}

std::vector<BoxShadow> FloatingAddButton::paintedShadows() const {
  return BoxShadows::getNormalShadow(ZQColors::getColor("primary").withOpacity(0.4));
}

double FloatingAddButton::paintedShadowRadius(double width, double height) const {
  return std::min(radius_, std::min(width, height) / 2);
}

}  // namespace moravin
