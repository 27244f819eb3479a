#include "modules/mine/views/bind_click_bar.h"

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/setting/setting_arrow.h"
#include "init/constants.h"

namespace moravin {

namespace {
int s(double v) { return static_cast<int>(std::lround(v * scaleFactor)); }
}  // namespace

BindClickBar::BindClickBar(Options o) : SettingBar(o.shape) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_can_focus(true);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(s(16));
  auto* title = Gtk::make_managed<FittedLabel>(o.title, labelStyle(), /*centred=*/false);
  title->setMinFontSize(8);
  title->set_margin_top(s(15));
  title->set_margin_bottom(s(15));
  title->set_margin_end(s(8));
  row->pack_start(*title, false, false);
  auto* value = Gtk::make_managed<FittedLabel>(o.value, valueStyle(), /*centred=*/false);
  value->setMinFontSize(8);
  value->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*value, true, true);
  if (!o.action.empty()) {
    auto* action = Gtk::make_managed<FittedLabel>(o.action, valueStyle(), /*centred=*/false, /*shrink=*/false);
    action->set_valign(Gtk::ALIGN_CENTER);
    action->set_name("bind-click-bar-action");
    row->pack_start(*action, false, false);
  }
  row->pack_start(*Gtk::make_managed<SettingArrow>(s(18)), false, false);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(s(10), -1);
  row->pack_start(*gap, false, false);
  button_.add(*row);
  button_.signal_clicked().connect([onTap = std::move(o.onTap)] {
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
