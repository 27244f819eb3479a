// Opens the display for a benchmark that lays out, styles or draws widgets (text
// layouts and the theme's pictures need GTK too). Without a display it says so and
// the program is to fail: one that quietly measured nothing would look like a run.
// `make bench` and the test suite's short runs start every benchmark on a display of
// its own (tests/support/run_isolated.sh).
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>

namespace moravin {

[[nodiscard]] inline bool openBenchDisplay(int* argc, char*** argv) {
  if (!gtk_init_check(argc, argv)) {
    std::fprintf(stderr, "%s: cannot open a display; run it through tests/support/run_isolated.sh\n",
                 (argc != nullptr && *argc > 0) ? (*argv)[0] : "benchmark");
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  return true;
}

}  // namespace moravin
