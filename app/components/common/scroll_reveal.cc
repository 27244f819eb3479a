#include "components/common/scroll_reveal.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace moravin {

bool ScrollReveal::reveal(Gtk::Widget& widget, const Gdk::Rectangle& area, int margin) {
  // From the nearest scrolled window out: each shows the area in its view, then the next
  // one shows that part of its own content (a text view scrolling itself inside a column).
  Gtk::Widget* from = &widget;
  Gdk::Rectangle place = area;
  bool revealed = false;
  for (Gtk::Widget* up = widget.get_parent(); up != nullptr; up = up->get_parent()) {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
    if (scroller == nullptr) continue;
    // The scroller's child (its viewport, or a widget scrolling itself) is the visible
    // window onto the scrolled content.
    Gtk::Widget* view = scroller->get_child();
    const auto adjustment = scroller->get_vadjustment();
    if (view == nullptr || !adjustment) return revealed;
    int x = 0;
    int y = 0;
    if (!from->translate_coordinates(*view, place.get_x(), place.get_y(), x, y)) return revealed;
    const double visible = view->get_allocated_height();
    const double top = y - margin;
    const double bottom = y + place.get_height() + margin;
    const double old = adjustment->get_value();
    double value = old;
    if (bottom > visible) value += bottom - visible;
    if (top < value - old) value = old + top;
    value = std::clamp(value, adjustment->get_lower(),
                       std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
    if (value != old) adjustment->set_value(value);
    revealed = true;
    place = Gdk::Rectangle(x, y - static_cast<int>(value - old), place.get_width(), place.get_height());
    from = view;
  }
  return revealed;
}

}  // namespace moravin
