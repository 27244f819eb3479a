#include "components/setting/setting_click_bar.h"

#include <cmath>

#include "components/setting/setting_arrow.h"
#include "init/constants.h"

namespace moravin {

namespace {
int s(double v) { return static_cast<int>(std::lround(v * scaleFactor)); }
}  // namespace

SettingClickBar::SettingClickBar(Options o) : SettingBar(o.shape) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_can_focus(true);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(s(16));
  title_ = Gtk::make_managed<FittedLabel>(o.title, labelStyle(), /*centred=*/false);
  title_->setMinFontSize(7);
  title_->set_margin_top(s(15));
  title_->set_margin_bottom(s(15));
  row->pack_start(*title_, true, true);
  if (!o.value.empty()) {
    value_ = Gtk::make_managed<FittedLabel>(o.value, valueStyle(), /*centred=*/false);
    value_->setMinFontSize(7);
    value_->set_halign(Gtk::ALIGN_END);
    value_->set_margin_end(s(3));
    value_->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*value_, o.valueFlex > 0, o.valueFlex > 0);
  }
  const int arrow = static_cast<int>(std::lround(o.arrowSize.value_or(18 * scaleFactor)));
  if (arrow > 0) {
    arrow_ = true;
    row->pack_start(*Gtk::make_managed<SettingArrow>(arrow), false, false);
  }
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(static_cast<int>(std::lround(o.trailingGap)), -1);
  row->pack_start(*gap, false, false);
  button_.add(*row);
  button_.signal_clicked().connect([onTap = std::move(o.onTap)] {
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
