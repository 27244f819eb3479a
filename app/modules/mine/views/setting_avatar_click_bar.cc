#include "modules/mine/views/setting_avatar_click_bar.h"

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/common/circle_image.h"
#include "components/setting/setting_arrow.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {
int s(double v) { return static_cast<int>(std::lround(v * scaleFactor)); }
}  // namespace

SettingAvatarClickBar::SettingAvatarClickBar(Options o) : SettingBar(o.shape) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_can_focus(true);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(s(16));
  auto* title = Gtk::make_managed<FittedLabel>(o.title, labelStyle(), /*centred=*/false);
  title->setMinFontSize(7);
  title->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*title, true, true);
  CircleImageOptions image;
  image.url = o.imageUrl;
  image.radius = 16 * scaleFactor;
  image.borderColor = ZQColors::getColor("primary");
  image.borderWidth = 1;
  image.errorImageKey = "defaultHeader";
  image.headers = {{"cookie", o.cookie}};
  avatar_ = Gtk::make_managed<CircleImage>(std::move(image));
  avatar_->set_margin_top(s(8));
  avatar_->set_margin_bottom(s(8));
  avatar_->set_margin_end(s(3));
  row->pack_start(*avatar_, false, false);
  row->pack_start(*Gtk::make_managed<SettingArrow>(s(18)), false, false);
  button_.add(*row);
  button_.signal_clicked().connect([onTap = std::move(o.onTap)] {
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
