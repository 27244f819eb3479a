#include "components/common/scroll_reveal.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace moravin {

bool ScrollReveal::reveal(Gtk::Widget& widget, const Gdk::Rectangle& area, int margin) {
  Gtk::ScrolledWindow* scroller = nullptr;
  for (Gtk::Widget* up = widget.get_parent(); up != nullptr && scroller == nullptr; up = up->get_parent()) {
    scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
  }
  if (scroller == nullptr) return false;
  // The scroller's child (its viewport) is the visible window onto the scrolled content.
  Gtk::Widget* view = scroller->get_child();
  const auto adjustment = scroller->get_vadjustment();
  if (view == nullptr || !adjustment) return false;
  int x = 0;
  int y = 0;
  if (!widget.translate_coordinates(*view, area.get_x(), area.get_y(), x, y)) return false;
  const double visible = view->get_allocated_height();
  const double top = y - margin;
  const double bottom = y + area.get_height() + margin;
  double value = adjustment->get_value();
  if (bottom > visible) value += bottom - visible;
  if (top < value - adjustment->get_value()) value = adjustment->get_value() + top;
  value = std::clamp(value, adjustment->get_lower(),
                     std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
  if (value != adjustment->get_value()) adjustment->set_value(value);
  return true;
}

}  // namespace moravin
