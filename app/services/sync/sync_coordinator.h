// The sync coordinator: learns once which data server holds the account's data, runs
// one sync at a time for the requested kinds through the index query and the kinds'
// engines, sums their completions into one run result and announces each run on the
// bus (SyncEvent: one start, then exactly one end). Requests made while the server
// number is fetched join the run about to start; requests made during a run merge into
// one pending request that starts when the run ends. A run belongs to the account and
// mode it started for: a change of either ends it at once, and what it still receives
// is ignored. Server pushes of newer timestamps become syncs and are answered with the
// stored timestamps. Registered under SyncService; permanent; UI thread only.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/event.h"
#include "services/auth/sub_account_service.h"
#include "services/sync/sync_account_state.h"
#include "services/sync/sync_result.h"
#include "services/sync/sync_service.h"

namespace moravin {

class SyncIndexService;
class SyncConfigService;
struct WsEvent;

// The server pushes the coordinator handles, each with one timestamp.
enum class SyncPushKind { sync, event, note, subs, config };

class SyncCoordinator final : public SyncService {
 public:
  // What the coordinator sets off beside itself. Each may be empty (then skipped).
  struct Hooks {
    std::function<void(const std::string& text)> sendMessage;  // over the notification socket
    std::function<bool()> taskAutoDelay;                      // moves unfinished tasks; true when it did
    std::function<void()> requestReview;                      // after every completed run
  };

  // `bus` carries UserEvent in and SyncEvent out; the index and configuration services
  // outlive the coordinator.
  SyncCoordinator(Event& bus, SyncIndexService& index, SyncConfigService& config);
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  void needSync(ESyncType type, bool showTip = false) override;
  [[nodiscard]] bool isSyncing() const override { return !isEmpty(syncingType_); }

  // Syncs the kinds whose stored timestamp is older than the one given (0 never is).
  // True when a run was started, or the server number fetched, for it. During a run the
  // timestamps join the pending request and are compared when it starts.
  bool needSyncByTs(std::int64_t dataTs, std::int64_t eventTs, std::int64_t noteTs);

  // Handles one server push, then answers it with the stored timestamps.
  void onPush(SyncPushKind kind, std::int64_t timestamp);
  // The socket's messages: timestamp pushes go to onPush (one without an integer
  // timestamp is ignored); a reconnection sends a configuration upload still owed.
  void onWsEvent(const WsEvent& event);

  // The account or mode changed: the run, the server-number fetch, the pending request
  // and the configuration request are cancelled; a run in progress ends with one
  // syncComplete without a tip. Runs when the account generation advances, before the
  // mode switch parks the timestamps, and at the sign-in and sign-out messages.
  void cancelForAccountChange();
  // The stored timestamps were reset during a run: none of its engines keeps one, the
  // kinds it has not started yet (the index still on its way, or a kind's turn still
  // to come) included.
  void voidTimestampWrites();
  // Sets what the sub-account service asks of the sync: cancel at a mode switch, a full
  // sync from the reset timestamps after a longer list, the events after a deletion.
  void bindSubAccountHooks(SubAccountService::Hooks& hooks);

  // Moves unfinished tasks to today when the setting asks for it, and syncs day items
  // when anything moved.
  void needTaskAutoDelay();

  // The "cdataresponse" text of the five stored timestamps as they are now.
  [[nodiscard]] static std::string cdataResponse();

  [[nodiscard]] int srvno() const { return srvno_; }
  [[nodiscard]] ESyncType syncingType() const { return syncingType_; }
  [[nodiscard]] const SyncResult& syncResult() const { return syncResult_; }
  [[nodiscard]] bool gettingServerInfo() const { return gettingServerInfo_; }
  [[nodiscard]] bool hasPending() const { return pending_.has_value(); }

  // Completion of `kind` (a single kind, or the index query's set) in run `run`.
  void onSyncComplete(ESyncType kind, const SyncResult& result, std::uint64_t run);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  struct Pending {
    // Declared, so that std::optional<Pending> below sees a default constructor: clang
    // judges the implicit one while this class is still open and finds none.
    Pending() {}
    ESyncType type = ESyncType::empty;
    bool showTip = false;
    std::int64_t dataTs = 0, eventTs = 0, noteTs = 0;  // pushed, compared at the start
  };

  void request(ESyncType type, bool showTip);
  void getSyncServerInfo(ESyncType type, bool showTip);
  void sync(ESyncType type, bool showTip, bool startFired = false);
  void abortRun();
  void startPending();
  void onUserEvent();
  [[nodiscard]] static ESyncType olderKinds(std::int64_t dataTs, std::int64_t eventTs, std::int64_t noteTs);
  [[nodiscard]] static bool signedIn();

  Event& bus_;
  SyncIndexService& index_;
  SyncConfigService& config_;
  Hooks hooks_;

  ESyncType syncingType_ = ESyncType::empty;
  SyncResult syncResult_;
  std::optional<ESyncError> firstError_;  // the run's outcome: its first failure
  bool dataSucceeded_ = false;
  std::uint64_t run_ = 0;                 // number of the current or last run
  ESyncType runKinds_ = ESyncType::empty;        // the kinds it started with
  ESyncType completedKinds_ = ESyncType::empty;  // those whose part completed
  ESyncType unheardKinds_ = ESyncType::empty;    // those whose failure heard nothing of the service
  SyncAccountState runFor_;

  int srvno_ = -1;
  bool gettingServerInfo_ = false;
  ESyncType joinedType_ = ESyncType::empty;  // requests that wait for the server number
  bool joinedShowTip_ = false;
  bool startFired_ = false;                  // syncStart already fired for the fetch
  ESyncType fetchStarted_ = ESyncType::empty;  // the kinds whose run (OwedSync) started with the fetch
  Glib::RefPtr<Gio::Cancellable> serverInfo_;

  std::optional<Pending> pending_;
};

}  // namespace moravin
