#include "services/sync/owed_sync.h"

#include <algorithm>

#include "framework/event.h"
#include "net/http/service_reach.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/sync/sync_config_service.h"
#include "services/sync/sync_service.h"
#include "services/ws/ws_event.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// "data", "dataNote settings", "subAccounts" … for log lines.
std::string kindsName(unsigned kinds) {
  std::string name = (kinds & 7) != 0 ? syncTypeName(syncTypeOf(static_cast<int>(kinds))) : std::string();
  for (const auto& [kind, word] : {std::pair{OwedKind::settings, "settings"}, {OwedKind::subAccounts, "subAccounts"}}) {
    if ((kinds & static_cast<unsigned>(kind)) != 0) name += (name.empty() ? "" : " ") + std::string(word);
  }
  return name;
}

constexpr unsigned kRuns = 7;  // the coordinator's kinds

}  // namespace

ESyncType OwedSync::unsentKinds() {
  ESyncType kinds = ESyncType::empty;
  if (const auto* s = CalendarDataService::maybe(); s != nullptr && s->isUnsyncDataExist()) {
    kinds = add(kinds, ESyncType::data);
  }
  if (const auto* s = CalendarEventService::maybe(); s != nullptr && s->isUnsyncDataExist()) {
    kinds = add(kinds, ESyncType::event);
  }
  if (const auto* s = CalendarNoteService::maybe(); s != nullptr && s->isUnsyncDataExist()) {
    kinds = add(kinds, ESyncType::note);
  }
  return kinds;
}

OwedSync::Port OwedSync::appPort() {
  Port port;
  port.signedIn = [] {
    const AuthService* auth = AuthService::maybe();
    return auth != nullptr && auth->isSignedIn();
  };
  port.unsentKinds = &OwedSync::unsentKinds;
  port.syncing = [] {
    const SyncService* sync = SyncService::maybe();
    return sync != nullptr && sync->isSyncing();
  };
  port.needSync = [](ESyncType kinds, bool showTip) {
    if (SyncService* sync = SyncService::maybe()) sync->needSync(kinds, showTip);
  };
  port.syncSettings = [] {
    if (SyncConfigService* config = SyncConfigService::maybe()) config->syncOwed();
  };
  port.syncSubAccounts = [] {
    if (SubAccountService* subs = SubAccountService::maybe()) subs->retrySubAccountList();
  };
  return port;
}

OwedSync::OwedSync(Event& bus, Port port) : bus_(bus), port_(std::move(port)) {}

RunEnd OwedSync::callFailure() { return ServiceReach::callAnswered() ? RunEnd::refused : RunEnd::unheard; }

void OwedSync::onInit() {
  lifetime().add(ServiceReach::signalAnswered().connect([this](bool back) {
    ++answers_;
    if (unheard_) {
      heardAgain();
      return;
    }
    if (!back && !waitForAnswer_) return;
    // The service answers again (or for the first time in this run): the records that
    // waited for it are owed, and looked at unless a try is on its way already (a pause
    // after a try that heard the service is kept: it cut what it was sent).
    waitForAnswer_ = false;
    oweUnsent();
    tell_ = true;
    if (!tryPending()) checkSoon();
  }));
  lifetime().add(bus_.on<WsEvent>([this](const WsEvent& event) {
    if (event.state != WsEventState::connect || !event.data.is_boolean() || !event.data.get<bool>()) return;
    heardAgain();
  }));
}

void OwedSync::oweMask(unsigned kinds) {
  for (std::size_t i = 0; i < kKinds; ++i) {
    if ((kinds & (1u << i)) != 0) owedAt_[i] = ++moment_;
  }
}

void OwedSync::oweUnsent() {
  const auto unsent = static_cast<unsigned>(port_.unsentKinds ? port_.unsentKinds() : ESyncType::empty);
  // A run in flight sends what waited when it started; what was saved since asked.
  oweMask(unsent & ~inFlight());
}

void OwedSync::startMask(unsigned kinds) {
  // A run that goes on from its server-number fetch heard what the fetch heard.
  if (inFlight() == 0) answersAtStart_ = answers_;
  for (std::size_t i = 0; i < kKinds; ++i) {
    if ((kinds & (1u << i)) == 0) continue;
    startedAt_[i] = ++moment_;
    ++requests_[i];
  }
}

unsigned OwedSync::inFlight() const {
  unsigned kinds = 0;
  for (std::size_t i = 0; i < kKinds; ++i) {
    if (requests_[i] > 0) kinds |= 1u << i;
  }
  return kinds;
}

unsigned OwedSync::owed() const {
  unsigned kinds = 0;
  for (std::size_t i = 0; i < kKinds; ++i) {
    if (owedAt_[i] != 0) kinds |= 1u << i;
  }
  return kinds;
}

void OwedSync::endMask(unsigned requests, unsigned completed, unsigned unheard) {
  // A request's outcome joins its run's; the run ends with its last request in flight (an
  // end without a start is a run of its own). Whichever of the settings' upload and fetch
  // ends first, the run is decided by both.
  unsigned kinds = 0;
  for (std::size_t i = 0; i < kKinds; ++i) {
    const unsigned bit = 1u << i;
    if ((requests & bit) == 0) continue;
    if ((completed & bit) == 0) {
      runFailed_ |= bit;
      if ((unheard & bit) == 0) runRefused_ |= bit;
    }
    if (requests_[i] > 0 && --requests_[i] > 0) continue;
    kinds |= bit;
  }
  if (kinds == 0) return;
  bool failed = false;
  for (std::size_t i = 0; i < kKinds; ++i) {
    const unsigned bit = 1u << i;
    if ((kinds & bit) == 0) continue;
    if ((runFailed_ & bit) != 0) {
      owedAt_[i] = ++moment_;  // owed until a run that starts from now on completes
      failed = true;
      // The service said no: the kind's next try waits for the pause. One that heard
      // nothing of it may go as soon as the service is known to take what it is sent.
      held_ = (runRefused_ & bit) != 0 ? held_ | bit : held_ & ~bit;
    } else {
      if (startedAt_[i] != 0 && startedAt_[i] > owedAt_[i]) owedAt_[i] = 0;
      held_ &= ~bit;
    }
    startedAt_[i] = 0;
  }
  runFailed_ &= ~kinds;
  runRefused_ &= ~kinds;
  if (owed() == 0) {
    endSeries();
    if (afterRun_) {
      afterRun_ = false;
      checkSoon();  // the look asked for during the run
    }
    return;
  }
  if (failed) {
    unheard_ = answers_ == answersAtStart_;
    // A try due at once for kinds this run did not hold stays due at once (they are sent
    // with the failed ones); one due only for the kinds this run held was this run, or
    // met it, and waits for a pause like any failed try.
    const bool due = checkPending_ || afterRun_;
    afterRun_ = false;
    if (due && (owed() & ~kinds) != 0) {
      if (holding() && !retrying_) retryLater();  // the refused kinds wait for it all the same
      checkSoon();
      return;
    }
    dropCheck();
    if (!retrying_) retryLater();  // a pause already pending is left as it is
    return;
  }
  // The run completed and something stays owed: the service takes what it is sent, so a
  // try waiting for its pause goes now, as the series' next (another kind's success
  // brings it forward, never ends it); so does one that waited for this run's end. The
  // kinds the service refused keep waiting for the pause: that is all, when only they
  // are owed.
  afterRun_ = false;
  if (retrying_ && (idleOwed() & ~held_) == 0) return;
  if (!holding()) endPause();
  checkSoon();
}

void OwedSync::retryLater() {
  const unsigned pause =
      failures_ >= 16 ? kMaxRetryMs : std::min<unsigned>(kFirstRetryMs << failures_, kMaxRetryMs);
  ++failures_;
  retrying_ = true;
  const std::uint64_t token = ++try_;
  Logger::info(log_topic::kSync, "{} owed a sync: trying again in {} ms", kindsName(owed()), pause);
  auto retry = [this, token] {
    if (token != try_) return;  // given up meanwhile
    retrying_ = false;
    held_ = 0;  // the pause the refused kinds waited for is over
    check();
  };
  if (port_.later) {
    port_.later(pause, std::move(retry));
  } else {
    retry_ = lifetime().timeout(pause, std::move(retry));
  }
}

void OwedSync::heardAgain() {
  if (retrying_) Logger::info(log_topic::kSync, "the service is heard again: what is owed goes now");
  endSeries();
  waitForAnswer_ = false;
  oweUnsent();
  tell_ = true;
  if (!checkPending_ && !afterRun_) checkSoon();
}

void OwedSync::endPause() {
  ++try_;  // a try still on its way does nothing when it comes
  retrying_ = false;
  retry_.disconnect();
}

void OwedSync::endSeries() {
  endPause();
  failures_ = 0;
  unheard_ = false;
  held_ = 0;
}

void OwedSync::recordsLoaded() {
  // Another account's records start afresh; a run in flight ends as its own.
  endSeries();
  owedAt_.fill(0);
  owe(port_.unsentKinds ? port_.unsentKinds() : ESyncType::empty);
  tell_ = true;
  if (ServiceReach::state() == ServiceReach::State::answered) {
    if (!checkPending_ && !afterRun_) checkSoon();
  } else {
    waitForAnswer_ = true;  // a start without the service waits for its first answer
  }
}

void OwedSync::checkSoon() {
  if (checkPending_) return;
  checkPending_ = true;
  auto fn = [this, token = check_] {
    if (token != check_) return;  // dropped meanwhile
    check();
  };
  if (port_.soon) {
    port_.soon(std::move(fn));
  } else {
    lifetime().idle(std::move(fn));
  }
}

void OwedSync::dropCheck() {
  ++check_;
  checkPending_ = false;
}

void OwedSync::check() {
  ++checks_;
  dropCheck();
  afterRun_ = false;
  if (!port_.signedIn || !port_.signedIn()) return;
  // A try brought forward leaves the kinds the service refused to the pause.
  const unsigned kinds = idleOwed() & ~held_;
  if ((kinds & ~kRuns) != 0) {
    if (!holding()) endPause();  // this is the pending try
    Logger::info(log_topic::kSync, "syncing the owed {}", kindsName(kinds & ~kRuns));
    if ((kinds & static_cast<unsigned>(OwedKind::settings)) != 0 && port_.syncSettings) port_.syncSettings();
    if ((kinds & static_cast<unsigned>(OwedKind::subAccounts)) != 0 && port_.syncSubAccounts) port_.syncSubAccounts();
  }
  if (port_.syncing && port_.syncing()) {
    afterRun_ = true;  // what the run sends is not sent twice: looked at again at its end
    return;
  }
  const ESyncType runs = syncTypeOf(static_cast<int>(kinds & kRuns));
  if (isEmpty(runs)) {
    tell_ = false;  // the look found nothing to run
    if (owed() == 0) endSeries();
    return;
  }
  if (!holding()) endPause();
  Logger::info(log_topic::kSync, "the service answers: syncing the owed {}", syncTypeName(runs));
  // After the service was heard again, told like a return of the network: the user sees
  // that the changes left. A series' later tries are quiet: its first told the failure;
  // so is a run owed for a change asked during the last one.
  const bool tip = tell_ && failures_ == 0;
  tell_ = false;
  if (port_.needSync) port_.needSync(runs, tip);
}

}  // namespace moravin
