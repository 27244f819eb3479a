// Keyboard and pointer input for the UI tests, as the window would receive it.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <string>

#include <glib.h>

#include "support/child_process.h"

namespace moravin::test {

// A key press (and release) delivered to the focus of `widget`'s toplevel window.
inline void sendKey(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  Gtk::Widget* top = widget.get_toplevel();
  GdkWindow* win = top ? top->get_window()->gobj() : nullptr;
  if (!win) return;
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->key.window = GDK_WINDOW(g_object_ref(win));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.time = GDK_CURRENT_TIME;
    GdkDisplay* display = gdk_window_get_display(win);
    // Key bindings are looked up by hardware key code.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
      ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      ev->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_widget_event(top->gobj(), ev);
    gdk_event_free(ev);
  }
}

// Tells `window` it holds the desktop's keyboard focus, as a window manager would on a
// click: GTK moves the focus between fields only in a window that has it (a test display
// without a window manager gives it to none).
inline void focusWindow(Gtk::Widget& window) {
  if (!window.get_window()) return;
  GdkEvent* ev = gdk_event_new(GDK_FOCUS_CHANGE);
  ev->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  ev->focus_change.send_event = TRUE;
  ev->focus_change.in = TRUE;
  gtk_widget_send_focus_change(window.gobj(), ev);
  gdk_event_free(ev);
}

// A real left click at the middle of `widget`, through the X server (xdotool): the server
// and GDK find the window under the point and route the press to it, so a child window
// that takes presses meant for its parent shows. False when it could not be sent.
inline bool clickMiddle(Gtk::Widget& widget) {
  Gtk::Widget* top = widget.get_toplevel();
  if (!top || !top->get_window() || !widget.get_mapped()) return false;
  int x = 0, y = 0, originX = 0, originY = 0;
  if (!widget.translate_coordinates(*top, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y)) {
    return false;
  }
  top->get_window()->get_origin(originX, originY);
  return runChild({"xdotool", "mousemove", "--sync", std::to_string(originX + x), std::to_string(originY + y), "click",
                   "1"},
                  {}, 20) == 0;
}

// Types `text` (UTF-8) key by key into the focus of `widget`'s window.
inline void typeText(Gtk::Widget& widget, const std::string& text) {
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    sendKey(widget, gdk_unicode_to_keyval(g_utf8_get_char(p)));
  }
}

}  // namespace moravin::test
