// Keeps, for every kind synced with the service (days, events and notes, which the
// coordinator runs; the settings; the sub-account list), whether it is owed a run, and
// sees that an owed kind always has a try coming. A kind is owed from the moment a run of
// it is asked for (a save, or the service's notice of a change: both ask for one), or a
// run of it ends without completing (an upload, a receipt question, the index, a download
// or a fetch failed, for whatever reason), until a run of that kind that started after
// the last of these completes. A kind's run may send several requests (the settings'
// upload and fetch go together): it is in flight until every one of them has ended, and
// it completes only if all of them completed. At start the kinds holding records not yet
// uploaded are owed too, and so are they whenever the service is heard again.
// While a kind is owed and none of its runs is in flight, a try is scheduled:
// - after a run that failed, a pause that doubles from kFirstRetryMs up to kMaxRetryMs
//   while the tries keep failing (a service that answers the index but cuts every upload
//   is not asked again at once, time after time);
// - at once when the service is heard again after a try that heard nothing of it (a
//   request answered, in a run or outside one), or when the socket connects (whatever
//   the last try heard): the pause ends and a new series starts;
// - at once after a run that completed while something else stays owed (another kind's
//   success brings a pending try forward), but only for the kinds whose last failure
//   heard nothing of the service: a kind the service answered with an error (refused)
//   waits for the pause whatever else completes meanwhile, so a refusal is never sent
//   again at once.
// Nothing else cancels or puts off a pending try: a failed run while one is pending
// leaves it as it is, a run of another kind only brings it forward, and an answer
// outside a run either ends the pause or changes nothing. A try of days, events or notes
// due while the coordinator runs waits for that run's end and then goes, so what that
// run sent is not sent twice (the settings and the list go at once). Only
// the first try of a series tells its failure; the series ends once nothing is owed.
// The coordinator, the settings and the sub-account services tell the asks, starts and
// ends as they happen (owe, runStarted, runEnded). Permanent service; UI thread.
#pragma once

#include <sigc++/connection.h>

#include <array>
#include <cstdint>
#include <functional>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/e_sync_type.h"

namespace moravin {

class Event;

// The kinds kept: the coordinator's three, with the bits of ESyncType, and two of their own.
enum class OwedKind : unsigned { data = 1, event = 2, note = 4, settings = 8, subAccounts = 16 };

// How a request of a kind's run ended: it completed its part; the service answered it
// with an error (a status, an envelope's error, a reply it could not use); or nothing was
// heard of the service (no answer, a time-out, an answer cut or lost on the way).
enum class RunEnd { completed, refused, unheard };

class OwedSync final : public Controller, public Registered<OwedSync> {
 public:
  // What the tries read and ask; tests give fakes.
  struct Port {
    std::function<bool()> signedIn;
    std::function<ESyncType()> unsentKinds;  // the kinds holding records not yet uploaded
    std::function<bool()> syncing;           // a sync run is going on
    std::function<void(ESyncType kinds, bool showTip)> needSync;
    std::function<void()> syncSettings;     // fetches the settings, sends a value still owed
    std::function<void()> syncSubAccounts;  // fetches the sub-account list
    // Runs `fn` once after `ms` milliseconds; the main loop's timer when empty. A try
    // given up meanwhile (the pause ended, the series is over) does nothing when it runs.
    std::function<void(unsigned ms, std::function<void()> fn)> later;
    // Runs `fn` once on a later main-loop turn (a try due at once); an idle when empty.
    std::function<void(std::function<void()> fn)> soon;
  };

  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 5 * 60 * 1000;

  // The port over the running account, data and sync services.
  [[nodiscard]] static Port appPort();
  // The kinds whose data service holds records not yet uploaded.
  [[nodiscard]] static ESyncType unsentKinds();

  // `bus` carries the socket's messages; it outlives the service.
  OwedSync(Event& bus, Port port);

  // A run of `kinds` is asked for: a save, the service's notice of a change, a press.
  void owe(ESyncType kinds) { oweMask(static_cast<unsigned>(kinds)); }
  void owe(OwedKind kind) { oweMask(static_cast<unsigned>(kind)); }
  // A request of a run of `kinds` is sent now; one sent while the kind's run is in flight
  // joins that run. Each start has its end (runEnded).
  void runStarted(ESyncType kinds) { startMask(static_cast<unsigned>(kinds)); }
  void runStarted(OwedKind kind) { startMask(static_cast<unsigned>(kind)); }
  // A request of the run of `kinds` has ended: the kinds of `completed` completed their
  // part; of the others, those of `unheard` heard nothing of the service, and the rest
  // were refused. A kind's run ends with its last request in flight.
  void runEnded(ESyncType kinds, ESyncType completed, ESyncType unheard = ESyncType::empty) {
    endMask(static_cast<unsigned>(kinds), static_cast<unsigned>(completed), static_cast<unsigned>(unheard));
  }
  void runEnded(OwedKind kind, RunEnd end) {
    const auto bit = static_cast<unsigned>(kind);
    endMask(bit, end == RunEnd::completed ? bit : 0, end == RunEnd::unheard ? bit : 0);
  }

  // How the call whose failure callback runs now ended: refused when the service
  // answered it, unheard when nothing of the service was heard.
  [[nodiscard]] static RunEnd callFailure();

  // The records are loaded (start, or another account's): those not yet uploaded are
  // owed, and go once the service is known to answer.
  void recordsLoaded();

  // Whether `kind` is owed a run now.
  [[nodiscard]] bool owes(OwedKind kind) const { return (owed() & static_cast<unsigned>(kind)) != 0; }
  // Checks done so far (diagnostics and tests).
  [[nodiscard]] int checks() const { return checks_; }

 protected:
  void onInit() override;

 private:
  static constexpr std::size_t kKinds = 5;  // the bits of OwedKind

  // Sets of kinds are OwedKind bits.
  void oweMask(unsigned kinds);
  void startMask(unsigned kinds);
  void endMask(unsigned requests, unsigned completed, unsigned unheard);
  // The kinds holding records not yet uploaded are owed, but for those a run in flight holds.
  void oweUnsent();
  // The kinds owed a run, those a run holds now, and those owed none of whose runs is in flight.
  [[nodiscard]] unsigned owed() const;
  [[nodiscard]] unsigned inFlight() const;
  [[nodiscard]] unsigned idleOwed() const { return owed() & ~inFlight(); }
  [[nodiscard]] bool tryPending() const { return retrying_ || checkPending_ || afterRun_; }
  // An owed kind the service refused waits for the pending pause: it is not given up.
  [[nodiscard]] bool holding() const { return (held_ & owed()) != 0; }
  // A try on a later main-loop turn (one pending at most).
  void checkSoon();
  void check();
  // A try on a later turn is given up.
  void dropCheck();
  // The series' next try, after its pause.
  void retryLater();
  // The service is heard again: a try waiting for its pause goes now, as the first of a
  // new series.
  void heardAgain();
  // The pending pause, if any, is given up; the series goes on.
  void endPause();
  // Nothing is owed, or everything starts afresh: the pause is given up, the count ends.
  void endSeries();

  Event& bus_;
  Port port_;
  // Moments order the asks, starts and ends: a kind is owed while owedAt_ is set, and a
  // run clears it only when it started (startedAt_) after the last of them.
  std::uint64_t moment_ = 0;
  std::array<std::uint64_t, kKinds> owedAt_{};
  std::array<std::uint64_t, kKinds> startedAt_{};  // the last request's start; 0: none in flight
  std::array<int, kKinds> requests_{};             // the requests of the kind's run in flight
  unsigned runFailed_ = 0;   // kinds whose run in flight has had a request fail
  unsigned runRefused_ = 0;  // of those, the ones with a request the service refused
  unsigned held_ = 0;        // kinds whose last run the service refused: they wait for the pause
  bool waitForAnswer_ = false;  // a start without the service: its first answer tries
  bool checkPending_ = false;   // a try on a later turn
  std::uint64_t check_ = 0;     // numbers those tries: a dropped one finds it moved on
  bool tell_ = false;           // the next try follows hearing the service: its outcome is shown
  bool afterRun_ = false;       // a try waits for the running sync's end
  int checks_ = 0;
  std::uint64_t answers_ = 0;         // requests answered so far in this run of the program
  std::uint64_t answersAtStart_ = 0;  // answers_ when the last run started
  int failures_ = 0;                  // tries of the series so far, each after a pause
  bool unheard_ = false;              // the last failed run heard nothing of the service
  bool retrying_ = false;             // a try waits for its pause
  std::uint64_t try_ = 0;             // numbers the tries: a given-up one finds it moved on
  sigc::connection retry_;
};

}  // namespace moravin
