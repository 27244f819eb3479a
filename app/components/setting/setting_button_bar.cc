/*
 * Assembles a row inside a single button, packing from left to right the title, the trailing
 * widget if given, the arrow and the end gap. Derived rows describe themselves through Row and
 * adjust the title afterwards through titleLabel().
 */
#include "components/setting/setting_button_bar.h"

#include <cmath>

#include "components/setting/setting_arrow.h"
#include "init/constants.h"

namespace moravin {

SettingButtonBar::SettingButtonBar(Row r) : SettingBar(r.shape) {
  button_.get_style_context()->add_class("moravin-setting-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_can_focus(true);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_margin_start(scaledPx(16));
  title_ = Gtk::make_managed<FittedLabel>(r.title, r.titleStyle.value_or(labelStyle()), /*centred=*/false);
  title_->setMinFontSize(7);
  title_->set_margin_top(scaledPx(15));
  title_->set_margin_bottom(scaledPx(15));
  row->pack_start(*title_, r.titleFills, r.titleFills);
  if (r.trailing != nullptr) row->pack_start(*r.trailing, r.trailingFills, r.trailingFills);
  // The size is rounded before the test, so 0 and anything below 0.5 leave the arrow out and
  // hasArrow() stays false.
  const int arrow = static_cast<int>(std::lround(r.arrowSize.value_or(18 * scaleFactor)));
  if (arrow > 0) {
    arrow_ = true;
    row->pack_start(*Gtk::make_managed<SettingArrow>(arrow), false, false);
  }
  if (const int gap = static_cast<int>(std::lround(r.trailingGap)); gap > 0) {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_size_request(gap, -1);
    row->pack_start(*space, false, false);
  }
  button_.add(*row);
  // Must run before the connect below, which moves onTap out of r and would leave nothing to test
  // here.
  if (r.disabledWithoutTap) button_.set_sensitive(static_cast<bool>(r.onTap));
  button_.signal_clicked().connect([onTap = std::move(r.onTap)] {
    if (onTap) onTap();
  });
  pack_start(button_, true, true);
}

}  // namespace moravin
