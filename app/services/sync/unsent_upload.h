// Uploads the records not yet sent as soon as the cloud service answers again, so that
// changes made during an outage leave without a press: when the notification socket
// connects, when a request is answered after one that was not (or for the first time
// in this run), and at start once the records are loaded and the service has answered.
// One check per main-loop turn; while a sync runs the check waits for its end and looks
// again, so what that run sent is not sent twice.
// Every run that ends with records still waiting to go up keeps a try scheduled until
// they are sent: after a failed run (a cut connection, an unreadable reply, a 5xx, a
// time-out, on an upload or on a receipt question) the next try comes after a pause that
// doubles from kFirstRetryMs up to kMaxRetryMs, and no mere answer starts one meanwhile: a
// service that answers the index but cuts every upload is not asked again at once, time
// after time. A run that goes well while a try waits (another kind's) brings the try
// forward, never cancels it. Hearing the service again after a try that heard nothing of
// it (the socket connects, or a request is answered) ends the pause: the records go at
// once and the series starts afresh; the socket connecting ends it whatever the last try
// heard. Only the first try of a series tells its failure; the series ends once nothing
// waits.
// Permanent service; UI thread.
#pragma once

#include <sigc++/connection.h>

#include <cstdint>
#include <functional>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/e_sync_type.h"

namespace moravin {

class Event;
struct SyncEvent;

class UnsentUpload final : public Controller, public Registered<UnsentUpload> {
 public:
  // What the check reads and asks; tests give fakes.
  struct Port {
    std::function<bool()> signedIn;
    std::function<ESyncType()> unsentKinds;  // the kinds holding records not yet uploaded
    std::function<bool()> syncing;           // a sync run is going on
    std::function<void(ESyncType kinds, bool showTip)> needSync;
    // Runs `fn` once after `ms` milliseconds; the main loop's timer when empty. A try
    // given up meanwhile (the pause ended, the series is over) does nothing when it runs.
    std::function<void(unsigned ms, std::function<void()> fn)> later;
  };

  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 5 * 60 * 1000;

  // The port over the running account, data and sync services.
  [[nodiscard]] static Port appPort();
  // The kinds whose data service holds records not yet uploaded.
  [[nodiscard]] static ESyncType unsentKinds();

  // `bus` carries the socket's and the sync's messages; it outlives the service.
  UnsentUpload(Event& bus, Port port);

  // The records are loaded (start, or another account's): they are uploaded once the
  // service is known to answer.
  void recordsLoaded();

  // Checks done so far (diagnostics and tests).
  [[nodiscard]] int checks() const { return checks_; }

 protected:
  void onInit() override;

 private:
  // A check on a later main-loop turn (one pending at most).
  void schedule();
  void check();
  void runEnded(const SyncEvent& event);
  // The next try of the series, after its pause.
  void retryLater();
  // The pending try, if any, is given up; the series goes on.
  void endPause();
  // The service is heard again: a try waiting for its pause goes now, as the first of a
  // new series.
  void heardAgain();
  // Nothing waits, or everything starts afresh: a pending try is given up.
  void endSeries();

  Event& bus_;
  Port port_;
  bool owed_ = false;  // a check waits for the service's next answer
  bool afterRun_ = false;  // a check waits for the running sync's end
  sigc::connection pending_;
  int checks_ = 0;
  std::uint64_t answers_ = 0;         // requests answered so far in this run of the program
  std::uint64_t answersAtStart_ = 0;  // answers_ when the running sync started
  int failures_ = 0;                  // tries of the series so far, each after a pause
  bool unheard_ = false;              // the last failed run heard nothing of the service
  bool retrying_ = false;             // a try waits for its pause
  std::uint64_t try_ = 0;             // numbers the tries: a given-up one finds it moved on
  sigc::connection retry_;
};

}  // namespace moravin
