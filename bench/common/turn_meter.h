// How long the main loop is held: the longest stretch between two polls of the default
// main context (dispatching sources, drawing) while armed, what a user meets as a frozen
// window. Installs itself as the context's poll function for its lifetime; one at a time.
// Benchmarks only; UI thread.
#pragma once

#include <glib.h>

#include <algorithm>

namespace moravin {

class TurnMeter final {
 public:
  TurnMeter() {
    previous_ = g_main_context_get_poll_func(nullptr);
    self() = this;
    g_main_context_set_poll_func(nullptr, &TurnMeter::poll);
  }
  TurnMeter(const TurnMeter&) = delete;
  TurnMeter& operator=(const TurnMeter&) = delete;
  ~TurnMeter() {
    g_main_context_set_poll_func(nullptr, previous_);
    self() = nullptr;
  }
  void arm() {
    longest_ = 0;
    armed_ = true;
    lastWake_ = g_get_monotonic_time();
  }
  // Milliseconds of the longest turn since arm().
  double disarm() {
    note(g_get_monotonic_time());
    armed_ = false;
    return static_cast<double>(longest_) / 1000.0;
  }

 private:
  static TurnMeter*& self() {
    static TurnMeter* meter = nullptr;
    return meter;
  }
  static gint poll(GPollFD* fds, guint n, gint timeout) {
    TurnMeter* m = self();
    if (m != nullptr) m->note(g_get_monotonic_time());
    const gint r = m != nullptr ? m->previous_(fds, n, timeout) : g_poll(fds, n, timeout);
    if (m != nullptr) m->lastWake_ = g_get_monotonic_time();
    return r;
  }
  void note(gint64 now) {
    if (armed_) longest_ = std::max(longest_, now - lastWake_);
  }
  GPollFunc previous_ = nullptr;
  bool armed_ = false;
  gint64 lastWake_ = 0;
  gint64 longest_ = 0;
};

}  // namespace moravin
