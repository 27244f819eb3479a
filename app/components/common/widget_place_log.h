// Tells where a widget lands in its window ("<what> at x y w h", window coordinates, debug
// level) each time it is laid out, so that end-to-end scripts can click what they mean
// instead of guessing coordinates. Nothing is formatted while debug messages are off. UI
// thread.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace moravin {

class WidgetPlaceLog final {
 public:
  WidgetPlaceLog() = delete;
  static void follow(Gtk::Widget& widget, std::string what);
  // "<what> <i> at ..." for each child of `parent` whenever `moving` (which holds it) is
  // laid out: children of a scrolled list keep their own allocation when the list moves.
  static void followChildren(Gtk::Widget& moving, Gtk::Container& parent, std::string what);
};

}  // namespace moravin
