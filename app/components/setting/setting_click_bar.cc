/*
 * Builds the optional value label and hands it to the button row as its trailing widget.
 */
#include "components/setting/setting_click_bar.h"

#include <cmath>

#include "init/constants.h"

namespace moravin {

namespace {


// An empty text gives null, which the base takes as no trailing widget; valueLabel() then returns
// null too, so callers must check it.
FittedLabel* makeValue(const std::string& text) {
  if (text.empty()) return nullptr;
  auto* value = Gtk::make_managed<FittedLabel>(text, SettingBar::valueStyle(), /*centred=*/false);
  value->setMinFontSize(7);
  value->set_halign(Gtk::ALIGN_END);
  value->set_margin_end(scaledPx(3));
  value->set_valign(Gtk::ALIGN_CENTER);
  return value;
}

}  // namespace

// Delegates so that the one label made here can go both to the base, which packs it, and to
// value_.
SettingClickBar::SettingClickBar(Options o) : SettingClickBar(o, makeValue(o.value)) {}

SettingClickBar::SettingClickBar(Options o, FittedLabel* value)
    : SettingButtonBar({.title = std::move(o.title),
                        .trailing = value,
                        .trailingFills = o.valueFlex > 0,
                        .arrowSize = o.arrowSize,
                        .trailingGap = o.trailingGap,
                        .onTap = std::move(o.onTap),
                        .shape = o.shape}),
      value_(value) {}

}  // namespace moravin
