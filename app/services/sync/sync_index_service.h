// The first step of every sync run: sends the data server the stored timestamp of each
// requested kind and hands each kind's engine, in the order day items, events, notes,
// the index's top-level timestamp and that kind's rows. A failed query completes the
// whole requested set with serverError; a kind whose part of the reply is unreadable, or
// that has no engine, completes alone with serverError. Permanent service; UI thread.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/e_sync_type.h"
#include "services/sync/sync_engine.h"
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
  // Cancels the query in flight; its reply, if any still comes, is not read.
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
  void fail(ESyncType kinds, std::uint64_t run);
  void handOut(const nlohmann::ordered_json& payload, std::uint64_t run);
  [[nodiscard]] std::int64_t storedTimestamp(ESyncType kind) const;

  SyncDataEngine* data_ = nullptr;
  SyncEventEngine* event_ = nullptr;
  SyncNoteEngine* note_ = nullptr;
  std::optional<std::int64_t> timestamp_;
  ESyncType syncType_ = ESyncType::empty;
  int srvno_ = -1;
  SyncResult syncResult_;
  Glib::RefPtr<Gio::Cancellable> request_;
  sigc::signal<void(ESyncType, const SyncResult&, std::uint64_t)> complete_;
};

}  // namespace moravin
