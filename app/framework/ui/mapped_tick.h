// A frame-clock tick for an animation that runs only while its widget is on screen. The
// toolkit keeps calling a widget's tick callbacks after the widget is unmapped (a stack's
// hidden child, a closed tab), and every such callback keeps the frame clock, and with it
// the whole program, awake on every frame. This one is taken off when the widget is
// unmapped and put back when it is mapped again, for as long as its owner wants it
// running. Owned by value beside its widget, which outlives it. UI thread.
#pragma once

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <functional>

namespace moravin {

class MappedTick final {
 public:
  // `step` gets each frame's time (µs, the frame clock's) and returns false when the
  // animation is done; the tick then stops as if stop() was called.
  MappedTick(Gtk::Widget& widget, std::function<bool(gint64 frameTimeUs)> step);
  MappedTick(const MappedTick&) = delete;
  MappedTick& operator=(const MappedTick&) = delete;
  ~MappedTick();

  void start();
  void stop();
  // Wanted by its owner (it may be paused while the widget is hidden).
  [[nodiscard]] bool running() const { return wanted_; }
  // Called on every frame now.
  [[nodiscard]] bool ticking() const { return id_ != 0; }

 private:
  void attach();
  void detach();

  Gtk::Widget& widget_;
  std::function<bool(gint64)> step_;
  bool wanted_ = false;
  guint id_ = 0;
  sigc::connection mapped_;
  sigc::connection unmapped_;
};

}  // namespace moravin
