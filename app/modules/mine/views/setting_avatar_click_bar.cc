/*
 * Builds the round picture first, then hands the same widget to the base row as its trailing part
 * and keeps a pointer to it for avatar().
 */
#include "modules/mine/views/setting_avatar_click_bar.h"

#include <cmath>

#include "components/common/circle_image.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {


CircleImage* makeAvatar(const std::string& url, const std::string& cookie) {
  CircleImageOptions image;
  image.url = url;
  image.radius = 16 * scaleFactor;
  image.borderColor = ZQColors::getColor("primary");
  image.borderWidth = 1;
  image.errorImageKey = "defaultHeader";
  image.headers = {{"cookie", cookie}};
  auto* avatar = Gtk::make_managed<CircleImage>(std::move(image));
  avatar->set_margin_top(scaledPx(8));
  avatar->set_margin_bottom(scaledPx(8));
  avatar->set_margin_end(scaledPx(3));
  return avatar;
}

}  // namespace

// The options are copied here, not moved: argument evaluation order is not fixed, and a move could
// empty the address and cookie before makeAvatar reads them.
SettingAvatarClickBar::SettingAvatarClickBar(Options o)
    : SettingAvatarClickBar(o, makeAvatar(o.imageUrl, o.cookie)) {}

// Private second step, needed because the base and avatar_ must both receive the one picture.
// After the base is initialised, the title and tap handler in o are moved from.
SettingAvatarClickBar::SettingAvatarClickBar(Options o, CircleImage* avatar)
    : SettingButtonBar({.title = std::move(o.title),
                        .trailing = avatar,
                        .onTap = std::move(o.onTap),
                        .shape = o.shape}),
      avatar_(avatar) {
  // The picture gives the row its height.
  titleLabel().set_margin_top(0);
  titleLabel().set_margin_bottom(0);
  titleLabel().set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace moravin
