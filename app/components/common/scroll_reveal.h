// Scrolls the scrolled windows around a widget so that a part of the widget shows: for
// widgets that grow inside a scrolled column, or scroll themselves inside one (a text
// view's own scrolling keeps its caret in its own view, not in the column's). UI thread.
#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/widget.h>

namespace moravin {

class ScrollReveal final {
 public:
  ScrollReveal() = delete;

  // Scrolls each enclosing scrolled window, nearest first, vertically by the least amount
  // that shows `area` (in `widget`'s coordinates) with `margin` pixels to spare above and
  // below where the scroll range allows; an area taller than a view shows its top. False
  // when no scrolled window holds `widget`.
  static bool reveal(Gtk::Widget& widget, const Gdk::Rectangle& area, int margin = 0);
};

}  // namespace moravin
