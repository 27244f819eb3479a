// Pointer input sent straight to a widget of a test window (no pointer of the display is
// moved, so nothing else on the display can take it). Needs an X display.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

namespace moravin::test {

// A left click at (x, y) of `widget`'s own window: press, then release.
inline void clickAt(Gtk::Widget& widget, double x, double y) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->button.button = 1;
    ev->button.x = x;
    ev->button.y = y;
    ev->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    widget.event(ev);
    gdk_event_free(ev);
  }
}

}  // namespace moravin::test
