/*
 * Decides when day items, events and notes are synced, and against which data server. A request or
 * a pushed timestamp goes through request(), which fetches the server number while srvno_ is -1
 * and otherwise calls sync(); sync() hands the kinds to the index query, and completions return
 * through onSyncComplete until syncingType_ is empty. Two states decide where a new request goes:
 * while gettingServerInfo_ is set it widens joinedType_, and during a run it widens pending_,
 * which startPending takes up afterwards. run_ and runFor_ tie a completion to its run and
 * account, so that late ones are dropped.
 */
#include "services/sync/sync_coordinator.h"

#include <algorithm>
#include <utility>

#include "net/http/base_client.h"
#include "services/sync/request_cancellable.h"
#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/auth/user_event.h"
#include "services/ws/ws_event.h"
#include "services/ws/ws_sync_resp.h"
#include "services/calendar/calendar_config_service.h"
#include "services/sync/sync_config_service.h"
#include "services/sync/owed_sync.h"
#include "services/sync/sync_event.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/sync_subs_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// Server numbers pick a host name; anything beyond this is a garbled reply.
constexpr std::int64_t kMaxServerNumber = 9999;

// A key with no stored value reads as 0, so a positive pushed timestamp then counts as newer and
// leads to a sync.
std::int64_t stored(SubAccountService::SyncKind kind) {
  return SharedPref::box().getOr<std::int64_t>(SubAccountService::syncTimestampKey(kind), 0);
}

}  // namespace

SyncCoordinator::SyncCoordinator(Event& bus, SyncIndexService& index, SyncConfigService& config)
    : bus_(bus), index_(index), config_(config) {}

bool SyncCoordinator::signedIn() {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->isSignedIn();
}

void SyncCoordinator::onInit() {
  lifetime().add(bus_.on<UserEvent>([this](const UserEvent&) { onUserEvent(); }));
  lifetime().add(bus_.on<WsEvent>([this](const WsEvent& event) { onWsEvent(event); }));
  // The account generation moves at the change itself, a turn before its message.
  if (AuthService* auth = AuthService::maybe()) {
    lifetime().add(auth->generation().signalAdvanced().connect([this](std::uint64_t) { cancelForAccountChange(); }));
  }
  // The index query reports a set of kinds together with its result; an engine sends just the run
  // number, and its kind and result are read when the signal arrives. Both end in onSyncComplete,
  // which tells stale runs apart by that number.
  lifetime().add(index_.signalComplete().connect(
      [this](ESyncType kinds, const SyncResult& result, std::uint64_t run) { onSyncComplete(kinds, result, run); }));
  for (ESyncType kind : {ESyncType::data, ESyncType::event, ESyncType::note}) {
    if (SyncEngineBase* engine = index_.engine(kind)) {
      lifetime().add(engine->signalComplete().connect(
          [this, engine](std::uint64_t run) { onSyncComplete(engine->kind(), engine->syncResult(), run); }));
    }
  }
}

void SyncCoordinator::onClose() {
  index_.cancel();
  // Null unless a fetch is under way: the fetch's end and cancelForAccountChange both reset it.
  if (serverInfo_) serverInfo_->cancel();
}

void SyncCoordinator::needSync(ESyncType type, bool showTip) {
  // Checked before owe(), so a request made while signed out is not remembered here.
  if (!signedIn()) {
    Logger::debug(log_topic::kSync, "needSync type={} ignored: nobody is signed in", syncTypeName(type));
    return;
  }
  // Owed from now until a run that starts after this completes.
  if (OwedSync* owed = OwedSync::maybe()) owed->owe(type);
  if (isSyncing()) {
    // One pending request gathers everything asked for during the run.
    Pending& p = pending_ ? *pending_ : pending_.emplace();
    // Kinds are united and a tip wanted by one request is kept: event without a tip, then data
    // with one, gives one pending run of data and event that shows a tip.
    p.type = add(p.type, type);
    p.showTip = p.showTip || showTip;
    return;
  }
  if (gettingServerInfo_) {
    joinedType_ = add(joinedType_, type);
    joinedShowTip_ = joinedShowTip_ || showTip;
    // The fetch may have begun with no kinds, just to learn the number, and then has announced
    // nothing. The first real kind to join fires the start that the end of the fetch or run will
    // match.
    if (!startFired_ && !isEmpty(joinedType_)) {
      startFired_ = true;
      bus_.fire(SyncEvent{SyncEventState::syncStart, std::nullopt});
    }
    return;
  }
  Logger::debug(log_topic::kSync, "needSync type={} showTip={}", syncTypeName(type), showTip);
  request(type, showTip);
}

void SyncCoordinator::request(ESyncType type, bool showTip) {
  // -1 means the number is not known. Once learned it is kept for later runs until
  // cancelForAccountChange sets it back.
  if (srvno_ == -1) {
    getSyncServerInfo(type, showTip);
  } else {
    sync(type, showTip);
  }
}

void SyncCoordinator::getSyncServerInfo(ESyncType type, bool showTip) {
  gettingServerInfo_ = true;
  joinedType_ = type;
  joinedShowTip_ = showTip;
  // With no kinds the fetch merely learns the number: no start is announced, nothing is marked as
  // started, and so no end is fired if it fails.
  startFired_ = !isEmpty(type);
  if (startFired_) bus_.fire(SyncEvent{SyncEventState::syncStart, std::nullopt});
  fetchStarted_ = ESyncType::empty;
  if (OwedSync* owed = OwedSync::maybe(); owed != nullptr && startFired_) {
    owed->runStarted(type);
    fetchStarted_ = type;
  }

  // Compared with the current state when the reply arrives, because a server number learned for
  // one account or mode must not be used for another.
  const SyncAccountState startedFor = SyncAccountState::current();
  serverInfo_ = newRequestCancellable();
  // Ends the fetch: the server number when learned, else nothing (`unheard`: the fetch
  // heard nothing of the service).
  auto finish = [this](std::optional<int> srvno, bool forThisAccount, bool unheard) {
    // The fetch's state is copied out and cleared before anything is fired or started, so that a
    // request made from then on does not join a fetch that is already over.
    gettingServerInfo_ = false;
    serverInfo_.reset();
    const ESyncType type = joinedType_;
    const bool showTip = joinedShowTip_;
    const bool fired = startFired_;
    joinedType_ = ESyncType::empty;
    joinedShowTip_ = false;
    startFired_ = false;
    // srvno_ stays -1 after a failure, so the next request fetches again. The syncComplete is sent
    // just when a syncStart went out, which keeps the two paired.
    if (!srvno) {
      fetchStarted_ = ESyncType::empty;
      if (fired) {
        SyncResult result;
        result.showTip = showTip && forThisAccount;
        result.lastDownloadCount = 0;
        result.lastUploadCount = 0;
        result.error = ESyncError::serverError;
        syncResult_ = result;
        bus_.fire(SyncEvent{SyncEventState::syncComplete, result});
        if (OwedSync* owed = OwedSync::maybe()) {
          owed->runEnded(type, ESyncType::empty, unheard ? type : ESyncType::empty);
        }
      }
      return;
    }
    srvno_ = *srvno;
    // Passing `fired` on keeps sync() from announcing a second start for the same run.
    if (!isEmpty(type)) sync(type, showTip, fired);
  };
  BaseClient::requestWithSyncCookie<nlohmann::ordered_json>(
      UrlGlobal::getApiDataHost() + "api/sync/server/info", RequestType::get,
      [finish](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
        Logger::debug(log_topic::kSync, "_getSyncServerInfo Failed: result:{}, errorid:{}, errordesc:{}", result, errorid,
                      errordesc);
        finish(std::nullopt, true, OwedSync::callFailure() == RunEnd::unheard);
      },
      [finish, startedFor](std::optional<nlohmann::ordered_json> payload) {
        if (SyncAccountState::current() != startedFor) {
          Logger::debug(log_topic::kSync, "_getSyncServerInfo: reply for another account or mode ignored");
          finish(std::nullopt, false, true);
          return;
        }
        std::optional<int> srvno;
        if (payload && payload->is_object()) {
          const auto it = payload->find("srvno");
          // The range is tested on the 64-bit value, before the cast to int could cut it down. 0
          // and 9999 are accepted; 10000, a negative number or a string leaves srvno empty, which
          // ends the fetch as a server error.
          if (it != payload->end() && it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
              it->get<std::int64_t>() <= kMaxServerNumber) {
            srvno = static_cast<int>(it->get<std::int64_t>());
          }
        }
        if (!srvno) Logger::debug(log_topic::kSync, "_getSyncServerInfo Failed: no server number in the reply");
        finish(srvno, true, false);
      },
      std::nullopt, nullptr, serverInfo_);
}

void SyncCoordinator::sync(ESyncType type, bool showTip, bool startFired) {
  if (isEmpty(type) || isSyncing()) return;
  // From here isSyncing() is true and new requests go to pending_; the fields below must be reset
  // for each run, or counts and errors of the last one would leak into its result.
  syncingType_ = type;
  syncResult_ = SyncResult{};
  syncResult_.showTip = showTip;
  syncResult_.lastDownloadCount = 0;
  syncResult_.lastUploadCount = 0;
  firstError_.reset();
  dataSucceeded_ = false;
  // A new number for each run: a completion that carries an older one is ignored in
  // onSyncComplete.
  ++run_;
  runFor_ = SyncAccountState::current();
  runKinds_ = type;
  completedKinds_ = ESyncType::empty;
  unheardKinds_ = ESyncType::empty;
  if (OwedSync* owed = OwedSync::maybe()) {
    // The run's start is recorded before the fetch's start is ended below, so the kinds are not
    // left without a started run in between.
    owed->runStarted(type);
    // The run goes on from the server-number fetch: the fetch's start has its end here,
    // and the run's own outcome decides.
    const ESyncType fetched = std::exchange(fetchStarted_, ESyncType::empty);
    if (!isEmpty(fetched)) owed->runEnded(fetched, fetched);
  }
  index_.queryIndex(type, srvno_, run_);
  if (!startFired) bus_.fire(SyncEvent{SyncEventState::syncStart, std::nullopt});
}

void SyncCoordinator::onSyncComplete(ESyncType kind, const SyncResult& result, std::uint64_t run) {
  // The kinds are bits, and just those still running count. If the index query reports data and
  // event while event alone is left, the result is event; a kind that has already ended gives
  // empty and is ignored.
  const ESyncType ending = static_cast<ESyncType>(static_cast<int>(kind) & static_cast<int>(syncingType_));
  if (run != run_ || isEmpty(ending)) {
    Logger::debug(log_topic::kSync, "completion of {} for an ended run ignored", syncTypeName(kind));
    return;
  }
  if (SyncAccountState::current() != runFor_) {
    // The account or mode changed before its message came (or the cookie was renewed):
    // nothing of this run counts, but what was asked for meanwhile still runs.
    abortRun();
    startPending();
    return;
  }
  syncingType_ = remove(syncingType_, ending);
  // The counts add up over the parts of the run: 3 uploads from data and 2 from event make 5.
  syncResult_.lastUploadCount = syncResult_.uploadCount() + result.uploadCount();
  syncResult_.lastDownloadCount = syncResult_.downloadCount() + result.downloadCount();
  // A result without an error value is taken as a failure, not as a success.
  const ESyncError error = result.error.value_or(ESyncError::serverError);
  // The first failure decides the run's outcome and later successes do not hide it. If event fails
  // and data then succeeds, the run ends with event's error, yet dataSucceeded_ is set and the
  // task move below still happens.
  if (error != ESyncError::success && !firstError_) firstError_ = error;
  if (error == ESyncError::success) completedKinds_ = add(completedKinds_, ending);
  if (error != ESyncError::success && result.unheard) unheardKinds_ = add(unheardKinds_, ending);
  if (holds(ending, ESyncType::data) && error == ESyncError::success) dataSucceeded_ = true;
  // Other kinds are still running; the last one to end announces the run.
  if (isSyncing()) return;

  syncResult_.error = firstError_.value_or(ESyncError::success);
  bus_.fire(SyncEvent{SyncEventState::syncComplete, syncResult_});
  if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(runKinds_, completedKinds_, unheardKinds_);
  if (dataSucceeded_) needTaskAutoDelay();
  if (hooks_.requestReview) hooks_.requestReview();
  startPending();
}

// Ends the run in progress at once instead of waiting for its parts. With no run it does nothing,
// so callers need not check first.
void SyncCoordinator::abortRun() {
  if (!isSyncing()) return;
  index_.cancel();
  for (ESyncType kind : {ESyncType::data, ESyncType::event, ESyncType::note}) {
    // An engine whose kind has already ended is left alone; its bit is gone from syncingType_.
    if (SyncEngineBase* engine = index_.engine(kind); engine != nullptr && holds(syncingType_, kind)) {
      engine->cancelSync();
    }
  }
  // run_ keeps its value here, so it is the empty set that makes onSyncComplete ignore whatever
  // the cancelled parts still report.
  syncingType_ = ESyncType::empty;
  syncResult_.showTip = false;
  syncResult_.error = ESyncError::serverError;
  bus_.fire(SyncEvent{SyncEventState::syncComplete, syncResult_});
  // Given up, not refused: the service said nothing of what is left.
  if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(runKinds_, completedKinds_, runKinds_);
}

// Several triggers lead here for one change: the account generation, the user event and the
// sub-account hook. Once a call has cleared the state, a further one finds no run and no fetch to
// end and fires no second syncComplete.
void SyncCoordinator::cancelForAccountChange() {
  abortRun();
  pending_.reset();
  if (gettingServerInfo_) {
    if (serverInfo_) serverInfo_->cancel();
    serverInfo_.reset();
    gettingServerInfo_ = false;
    // Ends the fetch on the bus just when its start was announced, as the regular end of a fetch
    // does.
    if (startFired_) {
      SyncResult result;
      result.lastDownloadCount = 0;
      result.lastUploadCount = 0;
      result.error = ESyncError::serverError;
      syncResult_ = result;
      bus_.fire(SyncEvent{SyncEventState::syncComplete, result});
      if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(joinedType_, ESyncType::empty, joinedType_);
    }
    fetchStarted_ = ESyncType::empty;
    joinedType_ = ESyncType::empty;
    joinedShowTip_ = false;
    startFired_ = false;
  }
  srvno_ = -1;  // the other account or the group may live on another data server
  config_.cancelRequests();
}

void SyncCoordinator::voidTimestampWrites() {
  if (!isSyncing()) return;  // the next run reads the reset timestamps itself
  // Every engine, started or not: a kind whose turn is still to come would otherwise
  // write the index timestamp over the reset.
  for (ESyncType kind : {ESyncType::data, ESyncType::event, ESyncType::note}) {
    if (SyncEngineBase* engine = index_.engine(kind)) engine->voidTimestampWrite(run_);
  }
}

// The hooks capture `this`, so they must not be called once the coordinator is gone.
void SyncCoordinator::bindSubAccountHooks(SubAccountService::Hooks& hooks) {
  hooks.cancelSync = [this] { cancelForAccountChange(); };
  hooks.requestFullSync = [this] {
    // The list refresh has just reset the stored timestamps: the run in progress must
    // not write its own over them.
    voidTimestampWrites();
    // During a run this just joins pending_. The full sync then starts after the run has ended,
    // and the call above keeps that run from replacing the reset timestamps first.
    needSync(ESyncType::dataEventNote);
  };
  hooks.syncEventsWithTip = [this] { needSync(ESyncType::event, true); };
}

void SyncCoordinator::startPending() {
  if (!pending_) return;
  const Pending p = *pending_;
  // Emptied before request(), so that requests made during the new run gather in a fresh one.
  pending_.reset();
  // Pushed timestamps are compared now because the run may have caught up with them. If data was
  // pushed at 500 and the run stored 500, then 500 < 500 is false and nothing starts for it; a
  // kind asked for by needSync runs regardless.
  const ESyncType type = add(p.type, olderKinds(p.dataTs, p.eventTs, p.noteTs));
  if (isEmpty(type) || !signedIn()) return;
  Logger::debug(log_topic::kSync, "pending sync type={} showTip={}", syncTypeName(type), p.showTip);
  request(type, p.showTip);
}

// The comparison is strict, so an equal timestamp asks for nothing. With 400 stored for data,
// olderKinds(500, 0, 0) gives data alone.
ESyncType SyncCoordinator::olderKinds(std::int64_t dataTs, std::int64_t eventTs, std::int64_t noteTs) {
  ESyncType type = ESyncType::empty;
  if (stored(SubAccountService::SyncKind::data) < dataTs) type = add(type, ESyncType::data);
  if (stored(SubAccountService::SyncKind::event) < eventTs) type = add(type, ESyncType::event);
  if (stored(SubAccountService::SyncKind::note) < noteTs) type = add(type, ESyncType::note);
  return type;
}

bool SyncCoordinator::needSyncByTs(std::int64_t dataTs, std::int64_t eventTs, std::int64_t noteTs) {
  if (!signedIn()) return false;
  // A change announced: owed from now, whether it runs now or once the run ends.
  if (OwedSync* owed = OwedSync::maybe()) owed->owe(olderKinds(dataTs, eventTs, noteTs));
  if (isSyncing()) {
    Pending& p = pending_ ? *pending_ : pending_.emplace();
    // The largest value wins, so pushes that arrive out of order do no harm: 500 followed by 450
    // stays 500.
    p.dataTs = std::max(p.dataTs, dataTs);
    p.eventTs = std::max(p.eventTs, eventTs);
    p.noteTs = std::max(p.noteTs, noteTs);
    return false;
  }
  const ESyncType type = olderKinds(dataTs, eventTs, noteTs);
  Logger::debug(log_topic::kSync, "needSyncByTs type={}", syncTypeName(type));
  if (isEmpty(type)) return false;
  // needSync widens the fetch's kinds; request() would start a second fetch while the number is
  // still unknown.
  if (gettingServerInfo_) {
    needSync(type, false);  // joins the run about to start
  } else {
    request(type, false);
  }
  return true;
}

void SyncCoordinator::onPush(SyncPushKind kind, std::int64_t timestamp) {
  switch (kind) {
    case SyncPushKind::sync:
      // False means nothing newer, signed out or a run in progress. In the first and last case
      // tasks may still need moving; needTaskAutoDelay itself returns when signed out.
      if (!needSyncByTs(timestamp, 0, 0)) needTaskAutoDelay();
      break;
    case SyncPushKind::event: needSyncByTs(0, timestamp, 0); break;
    case SyncPushKind::note: needSyncByTs(0, 0, timestamp); break;
    case SyncPushKind::subs: SyncSubsService::setLastSyncSubsTs(timestamp); break;
    case SyncPushKind::config:
      if (SyncConfigService::lastSyncConfigTs() < timestamp) config_.syncConfig(timestamp);
      break;
  }
  // Sent after the switch, so a subs timestamp just recorded is in the answer, while a kind whose
  // sync has only begun is answered with what is stored at this moment.
  if (hooks_.sendMessage) hooks_.sendMessage(cdataResponse());
}

std::string SyncCoordinator::cdataResponse() {
  WsSyncResp answer;
  answer.data.sync = stored(SubAccountService::SyncKind::data);
  answer.data.event = stored(SubAccountService::SyncKind::event);
  answer.data.note = stored(SubAccountService::SyncKind::note);
  answer.data.subs = SyncSubsService::lastSyncSubsTs();
  answer.data.config = SyncConfigService::lastSyncConfigTs();
  return answer.toText();
}

// Cases that do not set `kind` return inside the switch, so it holds a value where it is
// dereferenced below. A new push state needs its own case here, or it falls to the default and is
// dropped.
void SyncCoordinator::onWsEvent(const WsEvent& event) {
  std::optional<SyncPushKind> kind;
  switch (event.state) {
    case WsEventState::sync: kind = SyncPushKind::sync; break;
    case WsEventState::event: kind = SyncPushKind::event; break;
    case WsEventState::note: kind = SyncPushKind::note; break;
    case WsEventState::subs: kind = SyncPushKind::subs; break;
    case WsEventState::config: kind = SyncPushKind::config; break;
    case WsEventState::connect:
      if (event.data.is_boolean() && event.data.get<bool>()) config_.retryUpload();  // the socket is back
      return;
    default: return;  // the shell and the sign-in page handle the others
  }
  if (!event.data.is_number_integer()) {
    Logger::warning(log_topic::kSync, "push {} without an integer timestamp ignored", wsEventStateName(event.state));
    return;
  }
  onPush(*kind, event.data.get<std::int64_t>());
}

void SyncCoordinator::needTaskAutoDelay() {
  const CalendarConfigService* settings = CalendarConfigService::maybe();
  if (settings == nullptr || !settings->cellTaskAutoDelay()) return;
  if (!signedIn()) return;
  // The hook comes last because it moves tasks, which must not happen with the setting off or
  // nobody signed in. A successful data sync calls this method again, so the chain of runs ends
  // when the hook reports that nothing moved.
  if (hooks_.taskAutoDelay && hooks_.taskAutoDelay()) needSync(ESyncType::data);
}

void SyncCoordinator::onUserEvent() {
  // Sign-in and sign-out alike: a new account starts from nothing.
  cancelForAccountChange();
  srvno_ = -1;
  PrefBox& box = SharedPref::box();
  // Reset after the run has been ended above. With 0 stored, a positive timestamp pushed for the
  // new account counts as newer.
  for (SubAccountService::SyncKind kind : SubAccountService::kSyncKinds) {
    box.write(SubAccountService::syncTimestampKey(kind), 0);
  }
  SyncConfigService::setLastSyncConfigTs(0);
  SyncConfigService::clearConfigTs();
}

}  // namespace moravin
