// Whether the cloud service answers, as the HTTP calls find it. A call that reached no
// one (refused, unreachable, timed out, or a 502-504 without the service's own failure
// envelope: a gateway's) counts as a miss; a call the service answered, whatever its
// envelope says (its own 503 "busy" included), counts as an answer; a call
// stopped before anything was sent because the listener at the service's address is not
// the user's own (LoopbackGuard) counts as refused, so what failed by it can say so. Those
// waiting for the service to come back (the socket's slow retries, the upload of unsent
// changes) listen here: the HTTP client knows none of them. Static; UI thread.
#pragma once

#include <sigc++/signal.h>

#include <cstdint>

namespace moravin {

class ServiceReach final {
 public:
  ServiceReach() = delete;

  // What the last finished call found; `unknown` until one finished in this run.
  enum class State { unknown, answered, missed, refused };

  static void reportAnswered();
  static void reportMissed();
  static void reportRefused();

  [[nodiscard]] static State state();
  // Calls missed so far in this run: a caller tells whether any of its calls went
  // unanswered by comparing it before and after.
  [[nodiscard]] static std::uint64_t misses();
  // Emitted after every answered call; `back` is true for the first one of the run and
  // the first one after a miss.
  [[nodiscard]] static sigc::signal<void(bool back)>& signalAnswered();
  // Whether the call whose callbacks run now was answered by the service, whatever the
  // status or envelope said: false for one that reached no one, got a reply cut before
  // it could be read, or never left. A failure callback tells by it a refusal from a
  // silence. The HTTP client sets it before each call's callbacks.
  [[nodiscard]] static bool callAnswered();
  static void setCallAnswered(bool answered);

  // Back to `unknown`, for tests; listeners stay.
  static void resetForTest();
};

}  // namespace moravin
