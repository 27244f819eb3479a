/*
 * Lays out a sign-in row by handing SettingButtonBar a title, a tap handler and one trailing
 * widget that combines the login id with the action word.
 */
#include "modules/mine/views/bind_click_bar.h"

#include <gtkmm/box.h>

#include <cmath>

#include "components/button/fitted_label.h"
#include "init/constants.h"

namespace moravin {

namespace {


// The login id (filling the free width) and the action word after it.
Gtk::Widget* makeValueAndAction(const std::string& valueText, const std::string& actionText) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* value = Gtk::make_managed<FittedLabel>(valueText, SettingBar::valueStyle(), /*centred=*/false);
  value->setMinFontSize(8);
  value->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*value, true, true);
  // An empty action word adds no label, so the value has the whole width.
  if (!actionText.empty()) {
    auto* action =
        Gtk::make_managed<FittedLabel>(actionText, SettingBar::valueStyle(), /*centred=*/false, /*shrink=*/false);
    action->set_valign(Gtk::ALIGN_CENTER);
    action->set_name("bind-click-bar-action");
    box->pack_start(*action, false, false);
  }
  return box;
}

}  // namespace

// The trailing widget is made while the base is being constructed. The title label belongs to the
// base, so its limits are set in the body afterwards.
BindClickBar::BindClickBar(Options o)
    : SettingButtonBar({.title = std::move(o.title),
                        .titleFills = false,
                        .trailing = makeValueAndAction(o.value, o.action),
                        .trailingFills = true,
                        .trailingGap = 10 * scaleFactor,
                        .onTap = std::move(o.onTap),
                        .shape = o.shape}) {
  titleLabel().setMinFontSize(8);
  titleLabel().set_margin_end(scaledPx(8));
}

}  // namespace moravin
