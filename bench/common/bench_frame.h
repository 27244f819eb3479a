// Draws the next frame of a window as the program does: through the window's frame clock,
// whose layout phase allocates what changed before its paint phase draws. (Painting the
// invalid region directly skips the layout phase, so a widget that grew would be drawn at
// its old size, which no running program does.) Needs an X display.
#pragma once

#include <gdk/gdk.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

namespace moravin::bench {

inline void drawNextFrame(Gtk::Window& window) {
  GdkWindow* gdk = window.get_window() ? window.get_window()->gobj() : nullptr;
  GdkFrameClock* clock = gdk != nullptr ? gdk_window_get_frame_clock(gdk) : nullptr;
  if (clock == nullptr) return;
  struct Wait {
    bool painted = false;
    bool timedOut = false;
  } wait;
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer w) {
                                            static_cast<Wait*>(w)->painted = true;
                                          }),
                                          &wait);
  // A frozen clock (an unmapped window) paints nothing: give up after a second.
  const guint limit = g_timeout_add(
      1000,
      +[](gpointer w) -> gboolean {
        static_cast<Wait*>(w)->timedOut = true;
        return G_SOURCE_REMOVE;
      },
      &wait);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  while (!wait.painted && !wait.timedOut) Gtk::Main::iteration(true);
  g_signal_handler_disconnect(clock, handler);
  if (!wait.timedOut) g_source_remove(limit);
}

}  // namespace moravin::bench
