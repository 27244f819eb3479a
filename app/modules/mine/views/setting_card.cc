/*
 * Fills the whole allocation with a rounded rectangle, then lets the box draw its children on top.
 */
#include "modules/mine/views/setting_card.h"

#include <algorithm>
#include <cmath>

#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

SettingCard::SettingCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { set_app_paintable(true); }

bool SettingCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // Half the height caps the radius so the corner arcs cannot overlap: at scale 1, a card 12 high
  // gets 6 instead of 10.
  const double r = std::min(10 * scaleFactor, h / 2);
  cr->begin_new_path();
  // Cairo joins each arc to the previous one with a straight line, which forms the edges.
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  const Color bg = ZQColors::getColor("cardBg");
  cr->set_source_rgba(bg.red() / 255.0, bg.green() / 255.0, bg.blue() / 255.0, bg.opacity());
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

}  // namespace moravin
