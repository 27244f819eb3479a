/*
 * Gives a page the keyboard on its first map, through a handler that disconnects itself.
 */
#include "framework/ui/keyboard_on_show.h"

#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>

namespace moravin {

void KeyboardOnShow::install(Gtk::Widget& page, std::function<Gtk::Widget*()> target) {
  // The slot lives with the page's own signal, so it never outlives the page.
  auto once = std::make_shared<sigc::connection>();
  *once = page.signal_map().connect([&page, once, target = std::move(target)] {
    // Comes before the checks, so a first map that returns early still uses up the single run.
    once->disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(page.get_toplevel());
    if (window == nullptr) return;
    const Gtk::Widget* focus = window->get_focus();
    if (focus != nullptr && focus->is_ancestor(page)) return;
    // Asked at map time, so the answer can depend on what the page holds by then.
    Gtk::Widget* to = target();
    if (to == nullptr) return;
    if (auto* field = dynamic_cast<Gtk::Entry*>(to)) {
      field->grab_focus_without_selecting();
      field->set_position(-1);
    } else {
      to->grab_focus();
    }
  });
}

}  // namespace moravin
