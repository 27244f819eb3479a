// SIGTERM and SIGINT ask the default main context's loop to end, from the moment this is
// made: a server program makes it before it listens, so a client (or a supervisor) that
// can already reach it never meets the signal's default action, which would end the
// process without its cleanup.
#pragma once

#include <glib.h>

namespace moravin::service {

class StopSignals final {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();

  // Runs the default main context until one of the signals came (at once when it came
  // already).
  void run();

 private:
  GMainLoop* loop_;
  bool signalled_ = false;
  guint term_ = 0;
  guint interrupt_ = 0;
};

}  // namespace moravin::service
