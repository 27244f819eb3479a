// Runs every GTK event already pending, so a benchmark's step starts from a settled
// main loop and measures only its own work. Benchmarks only; UI thread.
#pragma once

#include <gtkmm/main.h>

namespace moravin {

inline void drain() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

}  // namespace moravin
