#include "service/stop_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace moravin::service {

StopSignals::StopSignals() : loop_(g_main_loop_new(nullptr, FALSE)) {
  // The sources stay until the end: a second signal while stopping is harmless.
  auto quit = [](gpointer data) -> gboolean {
    auto* self = static_cast<StopSignals*>(data);
    self->signalled_ = true;
    g_main_loop_quit(self->loop_);
    return G_SOURCE_CONTINUE;
  };
  term_ = g_unix_signal_add(SIGTERM, quit, this);
  interrupt_ = g_unix_signal_add(SIGINT, quit, this);
}

StopSignals::~StopSignals() {
  g_source_remove(term_);
  g_source_remove(interrupt_);
  g_main_loop_unref(loop_);
}

void StopSignals::run() {
  if (!signalled_) g_main_loop_run(loop_);
}

}  // namespace moravin::service
