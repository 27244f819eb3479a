// Frames of a window drawn as the running program draws them: through the window's frame
// clock, whose layout phase allocates what changed before its paint phase draws. (Painting
// the invalid region directly skips the layout phase, so a widget that grew would be drawn
// at its old size, which no running program does.) For benchmarks and tests that count
// frames. Needs an X display.
#pragma once

#include <gdk/gdk.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

namespace moravin::test {

// Draws the window's next frame and returns once it was painted.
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
  // A frozen clock (an unmapped window) paints nothing: give up, but only long after
  // any frame of a busy machine would have been painted.
  const guint limit = g_timeout_add(
      10'000,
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

// Whether part of the window waits to be painted (taken and put back, so it still does).
inline bool paintPending(Gtk::Window& window) {
  GdkWindow* gdk = window.get_window() ? window.get_window()->gobj() : nullptr;
  if (gdk == nullptr) return false;
  cairo_region_t* area = gdk_window_get_update_area(gdk);
  if (area == nullptr) return false;
  gdk_window_invalidate_region(gdk, area, TRUE);
  cairo_region_destroy(area);
  return true;
}

// Draws every frame a change made just before asks for, as the running program would
// when the change comes after a pause (a key typed by a person): the frame first (the
// main loop runs it ahead of default-priority idles), then the work the change left for
// later turns, and another frame for as long as that work left something to paint.
// Returns how many frames were drawn. Call after the frame clock's pacing interval has
// passed since the last frame, or the idles run ahead of a frame they would follow.
inline int drawFramesOfChange(Gtk::Window& window) {
  constexpr int kMaxFrames = 8;  // a change that keeps asking for frames is an animation
  int frames = 0;
  do {
    drawNextFrame(window);
    ++frames;
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  } while (frames < kMaxFrames && paintPending(window));
  return frames;
}

// Longer than the frame clock's pacing interval (one frame at 60 Hz).
constexpr gulong kPauseBetweenKeysUs = 25'000;

// What the window's frame clock did over a stretch of frame periods.
struct FrameCount {
  int updates = 0;  // frame-clock ticks (an animation or tick callback kept it running)
  int paints = 0;   // frames painted
  int periods = 0;  // frame periods (60 Hz) the main loop ran through
};

// Runs the main loop for `periods` frame periods (a frame's time each, 60 Hz) and counts the
// frame clock's ticks and paints meanwhile; with `untilQuiet`, ends early once
// `quietPeriods` periods in a row passed without either (whatever came before them is
// still counted), or after `periods` periods. An idle window's clock does nothing at all.
inline FrameCount countFrames(Gtk::Window& window, int periods, int quietPeriods = 0) {
  FrameCount count;
  GdkWindow* gdk = window.get_window() ? window.get_window()->gobj() : nullptr;
  GdkFrameClock* clock = gdk != nullptr ? gdk_window_get_frame_clock(gdk) : nullptr;
  if (clock == nullptr) return count;
  struct State {
    FrameCount* count;
    int quiet = 0;
  } state{&count};
  const gulong update = g_signal_connect(clock, "update", G_CALLBACK(+[](GdkFrameClock*, gpointer s) {
                                           auto* st = static_cast<State*>(s);
                                           ++st->count->updates;
                                           st->quiet = 0;
                                         }),
                                         &state);
  const gulong paint = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer s) {
                                          auto* st = static_cast<State*>(s);
                                          ++st->count->paints;
                                          st->quiet = 0;
                                        }),
                                        &state);
  // One wake-up per frame period: the loop turns even when nothing else is due.
  const guint ticker = g_timeout_add(
      16,
      +[](gpointer s) -> gboolean {
        auto* st = static_cast<State*>(s);
        ++st->count->periods;
        ++st->quiet;
        return G_SOURCE_CONTINUE;
      },
      &state);
  while (count.periods < periods && (quietPeriods == 0 || state.quiet < quietPeriods)) Gtk::Main::iteration(true);
  g_source_remove(ticker);
  g_signal_handler_disconnect(clock, update);
  g_signal_handler_disconnect(clock, paint);
  return count;
}

}  // namespace moravin::test
