#include "modules/mine/views/setting_scroll_page.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "components/common/widget_place_log.h"
#include "components/setting/setting_drop_bar.h"
#include "components/setting/setting_switch_bar.h"
#include "framework/ui/focus_path.h"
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
  // The keyboard stays on the control it was on (a drop-down just chosen from by keys):
  // hiding the previous cards would leave it nowhere.
  const auto focus = FocusPath::of(body_);
  // The previous cards go once the handler that asked for the rebuild (a row's) returned.
  replaced_.disposeChildren();
  rows_.clear();
  build();
  show_all();
  if (focus) FocusPath::restore(body_, *focus);
}

void SettingScrollPage::addCard(const std::vector<Gtk::Widget*>& rows, const std::vector<bool>& dimmed) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  card->set_margin_bottom(static_cast<int>(std::lround(10 * scaleFactor)));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < dimmed.size() && dimmed[i]) rows[i]->set_opacity(0.5);
    WidgetPlaceLog::follow(*rows[i], "setting row " + std::to_string(rows_.size()));
    rows_.push_back(rows[i]);
    card->pack_start(*rows[i], false, false);
  }
  body_.pack_start(*card, false, false);
}

void SettingScrollPage::replaceRow(Gtk::Widget& old, Gtk::Widget& fresh) {
  const auto at = std::find(rows_.begin(), rows_.end(), &old);
  auto* card = dynamic_cast<Gtk::Box*>(old.get_parent());
  if (at == rows_.end() || card == nullptr) return;
  int position = 0;
  for (Gtk::Widget* child : card->get_children()) {
    if (child == &old) break;
    ++position;
  }
  WidgetPlaceLog::follow(fresh, "setting row " + std::to_string(at - rows_.begin()));
  *at = &fresh;
  card->pack_start(fresh, false, false);
  card->reorder_child(fresh, position);
  fresh.show_all();
  // The old row is destroyed as a child (never removed first, see WidgetDisposer) once
  // the running handler returned; the reference keeps it valid should a full rebuild
  // destroy its card in between.
  old.hide();
  GtkWidget* retired = GTK_WIDGET(g_object_ref(old.gobj()));
  Glib::signal_idle().connect_once(
      [retired] {
        if (gtk_widget_get_parent(retired) != nullptr) gtk_widget_destroy(retired);
        g_object_unref(retired);
      },
      Glib::PRIORITY_HIGH);
}

Gtk::Widget* SettingScrollPage::dropRow(std::string title, std::vector<std::string> items, std::string value,
                                       std::function<void(int)> chosen, SettingShape shape, bool disabled) {
  SettingDropBar::Options o;
  o.title = std::move(title);
  o.items = std::move(items);
  o.value = std::move(value);
  o.onChosen = std::move(chosen);
  o.shape = shape;
  o.disabled = disabled;
  return Gtk::make_managed<SettingDropBar>(std::move(o));
}

Gtk::Widget* SettingScrollPage::switchRow(std::string title, bool value, std::function<void(bool)> changed,
                                         SettingShape shape) {
  return Gtk::make_managed<SettingSwitchBar>(
      SettingSwitchBar::Options{std::move(title), std::move(changed), shape, value});
}

}  // namespace moravin
