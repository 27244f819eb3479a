// The first step of every sync run: sends the data server the stored timestamp of each
// requested kind and hands each kind's engine, in the order day items, events, notes,
// the index's top-level timestamp and that kind's rows. A failed query completes the
// whole requested set with serverError; a kind whose part of the reply is unreadable, or
// that has no engine, completes alone with serverError. The reply (thousands of rows for
// a heavy user) is read into index records on the worker, and each engine starts on a
// main-loop turn of its own, so the window keeps drawing. Permanent service; UI thread.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/lifetime.h"
#include "framework/registry.h"
#include "framework/worker.h"
#include "services/sync/e_sync_type.h"
#include "services/sync/sync_engine.h"
#include "services/sync/sync_account_state.h"
#include "services/sync/sync_index.h"
#include "services/sync/sync_result.h"

namespace moravin {

class SyncIndexService final : public Controller, public Registered<SyncIndexService> {
 public:
  // The engines the index is handed to; an absent one completes its kind with an error.
  void setEngines(SyncDataEngine* data, SyncEventEngine* event, SyncNoteEngine* note);
  [[nodiscard]] SyncEngineBase* engine(ESyncType kind) const;

  // Sends the index query of run `run` for the kinds in `type` to the data server
  // `srvno`. Returns once the request is sent.
  void queryIndex(ESyncType type, int srvno, std::uint64_t run);
  // Cancels the query in flight and the hand-out of its reply: what still comes of it is
  // not read, and no engine is started for it.
  void cancel();

  // What the requests of a sync send as "s_account_id": the group's sub-account ids for
  // a "sub_share" user in group mode, nothing otherwise.
  [[nodiscard]] static std::optional<std::string> groupSubAccountIds();

  // The request body for `type` (public for tests of its rules).
  [[nodiscard]] static nlohmann::ordered_json buildBody(ESyncType type, const SyncIndexService& service);

  // The top-level timestamp of the last index reply; unset while a query is in flight.
  [[nodiscard]] std::optional<std::int64_t> timestamp() const { return timestamp_; }
  [[nodiscard]] ESyncType syncType() const { return syncType_; }
  [[nodiscard]] const SyncResult& syncResult() const { return syncResult_; }

  // Emitted with the kinds that ended without reaching their engine, their result and
  // the run.
  [[nodiscard]] sigc::signal<void(ESyncType, const SyncResult&, std::uint64_t)>& signalComplete() {
    return complete_;
  }

 private:
  // `unheard`: the index request heard nothing of the service (see SyncResult).
  void fail(ESyncType kinds, std::uint64_t run, bool unheard = false);
  // The reply read off the UI thread, or why it could not be.
  struct ReadIndex {
    std::optional<SyncIndex> index;
    std::string error;
  };
  [[nodiscard]] static ReadIndex readIndex(nlohmann::ordered_json payload);
  void handOut(ReadIndex read, std::uint64_t run, const SyncAccountState& startedFor);
  // Starts order[next] now and the ones after it on later turns.
  void startInTurns(std::vector<ESyncType> order, std::size_t next, std::function<void(ESyncType)> start);
  [[nodiscard]] std::int64_t storedTimestamp(ESyncType kind) const;

  SyncDataEngine* data_ = nullptr;
  SyncEventEngine* event_ = nullptr;
  SyncNoteEngine* note_ = nullptr;
  std::optional<std::int64_t> timestamp_;
  ESyncType syncType_ = ESyncType::empty;
  int srvno_ = -1;
  SyncResult syncResult_;
  Glib::RefPtr<Gio::Cancellable> request_;
  Worker<nlohmann::ordered_json, ReadIndex> reader_{&SyncIndexService::readIndex};
  Lifetime starts_;  // the engines' starts still waiting for their turn
  sigc::signal<void(ESyncType, const SyncResult&, std::uint64_t)> complete_;
};

}  // namespace moravin
