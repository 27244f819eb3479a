// Scrolls the nearest scrolled window around a widget so that a part of the widget shows:
// for widgets that grow inside a scrolled column instead of scrolling themselves (a text
// view's own scrolling keeps its caret in view, a text view grown to its full height in a
// box under a scroller does not). UI thread.
#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/widget.h>

namespace moravin {

class ScrollReveal final {
 public:
  ScrollReveal() = delete;

  // Scrolls vertically by the least amount that shows `area` (in `widget`'s coordinates)
  // with `margin` pixels to spare above and below where the scroll range allows; an area
  // taller than the view shows its top. False when no scrolled window holds `widget`.
  static bool reveal(Gtk::Widget& widget, const Gdk::Rectangle& area, int margin = 0);
};

}  // namespace moravin
