/*
 * Builds a card from one device's data and paints its rounded background. The constructor lays out
 * the labels and hands the callback to the button; the item keeps neither the device nor the
 * callback in a member, so changed data needs a new item. Drawing reads the size and the theme
 * colour afresh each time.
 */
#include "modules/mine/views/online_device_item.h"

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/button/gradient_button.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {
constexpr double kMinReadableFontSize = 10;
}  // namespace

OnlineDeviceItem::OnlineDeviceItem(const OnlineDevice& device, std::function<void()> onOffline)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, scaledPx(10)) {
  set_name("online-device-item");
  set_app_paintable(true);
  set_margin_bottom(scaledPx(10));
  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  left->set_valign(Gtk::ALIGN_CENTER);
  left->set_margin_start(scaledPx(15));
  left->set_margin_top(scaledPx(12));
  left->set_margin_bottom(scaledPx(12));
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  auto* name = Gtk::make_managed<FittedLabel>(device.pcname, ZQTextStyles::textNormalMid_Powerful14(), false);
  name->set_name("online-device-name");
  auto* os = Gtk::make_managed<FittedLabel>(device.os, ZQTextStyles::textNormalMid_Mid14(), false);
  auto* ip = Gtk::make_managed<FittedLabel>(device.clientip, ZQTextStyles::textNormalSmall_Weak12(), false);
  // A long name shrinks only while it stays readable, then is cut with an ellipsis.
  for (FittedLabel* label : {name, os, ip}) label->setMinFontSize(kMinReadableFontSize);
  // Name and system both expand, so they share the spare width of the line.
  line->pack_start(*name, true, true);
  line->pack_start(*os, true, true);
  left->pack_start(*line, false, false);
  left->pack_start(*ip, false, false);
  // The text column takes the width that the button leaves; the button, packed at the end without
  // expanding, does not grow with the card.
  pack_start(*left, true, true);
  GradientButtonOptions options;
  options.text = LanguageService::tr("offline");
  options.width = scaledPx(80);
  options.height = scaledPx(32);
  options.onTap = std::move(onOffline);
  auto* button = Gtk::make_managed<GradientButton>(options);
  button->set_name("online-device-offline");
  button->set_valign(Gtk::ALIGN_CENTER);
  button->set_margin_end(scaledPx(15));
  pack_end(*button, false, false);
}

bool OnlineDeviceItem::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double r = 10 * scaleFactor;
  const Color c = ZQColors::getColor("cardBg");
  cr->begin_new_sub_path();
  // Cairo's angles grow clockwise on screen because y points down. The arcs run from the top right
  // corner round to the top left, and cairo joins them with the straight edges.
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  // Cairo wants channels from 0 to 1, so 255 becomes 1.0; the opacity is passed on unscaled.
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  cr->fill();
  // The base draws the children, so it runs after the fill; before it, the card would cover them.
  return Gtk::Box::on_draw(cr);
}

}  // namespace moravin
