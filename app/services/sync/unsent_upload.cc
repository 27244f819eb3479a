#include "services/sync/unsent_upload.h"

#include <algorithm>

#include "framework/event.h"
#include "net/http/service_reach.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/sync/sync_event.h"
#include "services/sync/sync_service.h"
#include "services/ws/ws_event.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

ESyncType UnsentUpload::unsentKinds() {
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

UnsentUpload::Port UnsentUpload::appPort() {
  Port port;
  port.signedIn = [] {
    const AuthService* auth = AuthService::maybe();
    return auth != nullptr && auth->isSignedIn();
  };
  port.unsentKinds = &UnsentUpload::unsentKinds;
  port.syncing = [] {
    const SyncService* sync = SyncService::maybe();
    return sync != nullptr && sync->isSyncing();
  };
  port.needSync = [](ESyncType kinds, bool showTip) {
    if (SyncService* sync = SyncService::maybe()) sync->needSync(kinds, showTip);
  };
  return port;
}

UnsentUpload::UnsentUpload(Event& bus, Port port) : bus_(bus), port_(std::move(port)) {}

void UnsentUpload::onInit() {
  lifetime().add(ServiceReach::signalAnswered().connect([this](bool back) {
    ++answers_;
    if (unheard_) heardAgain();
    if (back || owed_) schedule();
  }));
  lifetime().add(bus_.on<WsEvent>([this](const WsEvent& event) {
    if (event.state != WsEventState::connect || !event.data.is_boolean() || !event.data.get<bool>()) return;
    heardAgain();
    schedule();
  }));
  lifetime().add(bus_.on<SyncEvent>([this](const SyncEvent& event) {
    if (event.state == SyncEventState::syncStart) answersAtStart_ = answers_;
    if (event.state == SyncEventState::syncComplete) runEnded(event);
  }));
}

void UnsentUpload::runEnded(const SyncEvent& event) {
  const bool succeeded = event.result && event.result->succeeded();
  const bool waiting =
      port_.signedIn && port_.signedIn() && port_.unsentKinds && !isEmpty(port_.unsentKinds());
  if (!waiting) {
    endSeries();
    if (afterRun_) schedule();  // the look asked for during the run
    return;
  }
  if (!succeeded) unheard_ = answers_ == answersAtStart_;
  if (succeeded && (retrying_ || afterRun_)) {
    // The service takes what it is sent: a try waiting for its pause goes now, as the
    // series' next (a run of another kind that went well brings it forward, never ends
    // it); so does a look asked for during the run.
    endPause();
    schedule();
    return;
  }
  if (retrying_) return;  // a failed run leaves the pending try as it is
  // Asked again at its pause, not at the next answer (the index of the next run
  // answers, and the upload is cut again). A run that went well but left records gets a
  // try too; the pause keeps a record that never leaves from starting run after run.
  afterRun_ = false;
  retryLater();
}

void UnsentUpload::retryLater() {
  const unsigned pause =
      failures_ >= 16 ? kMaxRetryMs : std::min<unsigned>(kFirstRetryMs << failures_, kMaxRetryMs);
  ++failures_;
  retrying_ = true;
  const std::uint64_t token = ++try_;
  Logger::info(log_topic::kSync, "records wait to go up: trying again in {} ms", pause);
  auto retry = [this, token] {
    if (token != try_) return;  // given up meanwhile
    retrying_ = false;
    check();
  };
  if (port_.later) {
    port_.later(pause, std::move(retry));
  } else {
    retry_ = lifetime().timeout(pause, std::move(retry));
  }
}

void UnsentUpload::heardAgain() {
  if (retrying_) Logger::info(log_topic::kSync, "the service is heard again: the records waiting go now");
  endSeries();
}

void UnsentUpload::endPause() {
  ++try_;  // a try still on its way does nothing when it comes
  retrying_ = false;
  retry_.disconnect();
}

void UnsentUpload::endSeries() {
  endPause();
  failures_ = 0;
  unheard_ = false;
}

void UnsentUpload::recordsLoaded() {
  endSeries();  // another account's records start afresh
  if (ServiceReach::state() == ServiceReach::State::answered) {
    schedule();
  } else {
    owed_ = true;  // a start without the service waits for its first answer
  }
}

void UnsentUpload::schedule() {
  if (pending_.connected()) return;
  pending_ = lifetime().idle([this] { check(); });
}

void UnsentUpload::check() {
  ++checks_;
  owed_ = false;
  afterRun_ = false;
  if (retrying_) return;  // the series' next try waits for its pause
  if (!port_.signedIn || !port_.signedIn()) return;
  if (port_.syncing && port_.syncing()) {
    afterRun_ = true;
    return;
  }
  const ESyncType kinds = port_.unsentKinds ? port_.unsentKinds() : ESyncType::empty;
  if (isEmpty(kinds)) return;
  Logger::info(log_topic::kSync, "the service answers: uploading the unsent {}", syncTypeName(kinds));
  // Told like a return of the network: the user sees that the changes left. A series'
  // later tries are quiet: its first told the failure.
  if (port_.needSync) port_.needSync(kinds, failures_ == 0);
}

}  // namespace moravin
