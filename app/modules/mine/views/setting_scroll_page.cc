#include "modules/mine/views/setting_scroll_page.h"

#include <cmath>

#include "init/constants.h"

namespace moravin {

SettingScrollPage::SettingScrollPage() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
  const int m = static_cast<int>(std::lround(15 * scaleFactor));
  body_.set_margin_start(m);
  body_.set_margin_end(m);
  body_.set_margin_top(m);
  body_.set_margin_bottom(m);
  add(body_);
}

void SettingScrollPage::rebuild() {
  // Cards are managed: removed from the body, they are destroyed.
  for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
  build();
  show_all();
}

void SettingScrollPage::addCard(const std::vector<Gtk::Widget*>& rows, const std::vector<bool>& dimmed) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  card->set_margin_bottom(static_cast<int>(std::lround(10 * scaleFactor)));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < dimmed.size() && dimmed[i]) rows[i]->set_opacity(0.5);
    card->pack_start(*rows[i], false, false);
  }
  body_.pack_start(*card, false, false);
}

}  // namespace moravin
