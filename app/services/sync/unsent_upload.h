// Uploads the records not yet sent as soon as the cloud service answers again, so that
// changes made during an outage leave without a press: when the notification socket
// connects, when a request is answered after one that was not (or for the first time
// in this run), and at start once the records are loaded and the service has answered.
// One check per main-loop turn; while a sync runs the check waits for its end and looks
// again, so what that run sent is not sent twice. A sync with a call the service did not
// answer (a cut connection, a time-out) is tried again after a pause that doubles from
// kFirstRetryMs up to kMaxRetryMs, and nothing else starts one meanwhile: a service that
// answers the index but cuts every upload is not asked again at once, time after time.
// Only the first try of such a series tells its failure; a success ends the series.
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
    // Runs `fn` once after `ms` milliseconds; the main loop's timer when empty.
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
  // The next try of a series the service did not answer, after its pause.
  void retryLater();
  void endSeries();

  Event& bus_;
  Port port_;
  bool owed_ = false;  // a check waits for the service's next answer
  bool afterRun_ = false;  // a check waits for the running sync's end
  sigc::connection pending_;
  int checks_ = 0;
  std::uint64_t missesAtStart_ = 0;  // ServiceReach::misses() when the running sync started
  int failures_ = 0;                 // tries in a row the service did not answer
  bool retrying_ = false;            // a try waits for its pause
  sigc::connection retry_;
};

}  // namespace moravin
