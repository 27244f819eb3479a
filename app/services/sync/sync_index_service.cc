/*
 * Turns one index reply into staggered starts of the sync engines. queryIndex posts the stored
 * timestamps, its reply callback passes the JSON to the reader_ worker, readIndex parses it there,
 * and handOut splits the kinds into failures, emitted through complete_, and starts, run by
 * startInTurns. The account state taken at the request travels along and is compared when the
 * reply arrives and again after parsing. syncType_, srvno_ and timestamp_ describe the latest
 * query only, so queryIndex cancels whatever the previous one left pending before it sends.
 */
#include "services/sync/sync_index_service.h"

#include <string>
#include <utility>
#include <vector>

#include "net/http/base_client.h"
#include "net/http/service_reach.h"
#include "services/sync/request_cancellable.h"
#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/sync/sync_account_state.h"
#include "services/sync/sync_index.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {


struct KindWord {
  ESyncType kind;
  const char* word;
  const char* timestampMember;
  SubAccountService::SyncKind storedKind;
};
// The row order is the start order, and handOut pairs kKinds[i] with its readable[i] by position,
// so both must be reordered or extended together.
constexpr KindWord kKinds[] = {
    {ESyncType::data, "data", "data_timestamp", SubAccountService::SyncKind::data},
    {ESyncType::event, "event", "event_timestamp", SubAccountService::SyncKind::event},
    {ESyncType::note, "note", "note_timestamp", SubAccountService::SyncKind::note},
};

// A "sub_share" user in group mode speaks for the group's sub-accounts.
bool inGroupMode() {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount()) return false;
  if (auth->currentAccount()->userType != AuthService::kShareUserType) return false;
  // An unset preference counts as group mode.
  return !SharedPref::box().getOr<bool>(SubAccountService::kShowPrivateAccount, false);
}

}  // namespace

void SyncIndexService::setEngines(SyncDataEngine* data, SyncEventEngine* event, SyncNoteEngine* note) {
  data_ = data;
  event_ = event;
  note_ = note;
}

// Takes a single kind: a combined set matches no case and gives nullptr.
SyncEngineBase* SyncIndexService::engine(ESyncType kind) const {
  switch (kind) {
    case ESyncType::data: return data_;
    case ESyncType::event: return event_;
    case ESyncType::note: return note_;
    default: return nullptr;
  }
}

std::int64_t SyncIndexService::storedTimestamp(ESyncType kind) const {
  // The engine's own time wins; the stored preference is read only while no engine is set, and 0
  // stands for a kind with nothing stored.
  if (const SyncEngineBase* e = engine(kind)) return e->lastSyncTs();
  for (const KindWord& k : kKinds) {
    if (k.kind == kind) {
      return SharedPref::box().getOr<std::int64_t>(SubAccountService::syncTimestampKey(k.storedKind), 0);
    }
  }
  return 0;
}

std::optional<std::string> SyncIndexService::groupSubAccountIds() {
  if (!inGroupMode()) return std::nullopt;
  const SubAccountService* subs = SubAccountService::maybe();
  return subs != nullptr ? subs->getSubAccountIds() : std::string();
}

// For a set of data and note with stored times 1700 and 0, outside group mode, the body is
// {"data_timestamp":1700,"note_timestamp":0}; a kind not asked for has no member at all.
nlohmann::ordered_json SyncIndexService::buildBody(ESyncType type, const SyncIndexService& service) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  if (auto ids = groupSubAccountIds()) body["s_account_id"] = std::move(*ids);
  for (const KindWord& k : kKinds) {
    if (holds(type, k.kind)) body[k.timestampMember] = service.storedTimestamp(k.kind);
  }
  return body;
}

void SyncIndexService::queryIndex(ESyncType type, int srvno, std::uint64_t run) {
  timestamp_.reset();
  syncType_ = type;
  srvno_ = srvno;
  syncResult_ = SyncResult{};

  // A set of data and note gives "data,note", the last segment of the request path.
  std::string words;
  for (const KindWord& k : kKinds) {
    if (!holds(type, k.kind)) continue;
    if (!words.empty()) words += ",";
    words += k.word;
  }
  const SyncAccountState startedFor = SyncAccountState::current();
  // Must run before request_ is replaced, or the earlier request could no longer be cancelled from
  // here.
  cancel();
  request_ = newRequestCancellable();
  BaseClient::requestWithSyncCookie<nlohmann::ordered_json>(
      UrlGlobal::getApiDataHostByServerId(srvno) + "api/sync/v2/index/" + words, RequestType::post,
      [this, type, run](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
        Logger::debug(log_topic::kSync, "queryIndex Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
        request_.reset();
        fail(type, run, !ServiceReach::callAnswered());
      },
      [this, type, run, startedFor](std::optional<nlohmann::ordered_json> payload) {
        request_.reset();
        if (SyncAccountState::current() != startedFor) {
          Logger::debug(log_topic::kSync, "queryIndex: reply for another account or mode ignored");
          fail(type, run);  // the coordinator ends the run without storing anything
          return;
        }
        // A missing payload is read as an empty object: no timestamp and an empty list for each
        // kind, so the engines still start.
        reader_.run(payload ? std::move(*payload) : nlohmann::ordered_json::object(),
                    [this, run, startedFor](ReadIndex read) { handOut(std::move(read), run, startedFor); });
      },
      buildBody(type, *this), nullptr, request_);
}

// Covers the three stages a query can be in: request, parse, and waiting starts. An engine that
// has already started is not stopped here, and complete_ is not emitted.
void SyncIndexService::cancel() {
  if (request_) {
    request_->cancel();
    request_.reset();
  }
  reader_.cancel();
  starts_.clear();
}

void SyncIndexService::fail(ESyncType kinds, std::uint64_t run, bool unheard) {
  // handOut calls this even when no kind failed; an empty set must not emit a completion.
  if (isEmpty(kinds)) return;
  syncResult_ = SyncResult{};
  syncResult_.error = ESyncError::serverError;
  syncResult_.unheard = unheard;
  complete_.emit(kinds, syncResult_, run);
}

// Runs on the worker, so it is static and touches only the payload it owns.
SyncIndexService::ReadIndex SyncIndexService::readIndex(nlohmann::ordered_json payload) {
  ReadIndex read;
  read.index = SyncIndex::fromJson(payload, &read.error);
  return read;  // the reply's tree is freed here as well, off the UI thread
}

void SyncIndexService::handOut(ReadIndex read, std::uint64_t run, const SyncAccountState& startedFor) {
  // The account or mode can change while the worker parses, so the check made on arrival is
  // repeated.
  if (SyncAccountState::current() != startedFor) {
    Logger::debug(log_topic::kSync, "queryIndex: reply for another account or mode ignored");
    fail(syncType_, run);
    return;
  }
  if (!read.index) {
    Logger::debug(log_topic::kSync, "queryIndex Failed: unreadable index: {}", read.error);
    fail(syncType_, run);
    return;
  }
  if (!read.error.empty()) Logger::debug(log_topic::kSync, "queryIndex: part of the index unreadable: {}", read.error);
  // Shared because the later starts run after this function returns; the rows live as long as the
  // start closure, and an engine that needs them beyond startSync copies them, as SyncNoteService
  // does.
  auto index = std::make_shared<const SyncIndex>(std::move(*read.index));
  timestamp_ = index->timestamp;
  const ESyncType type = syncType_;

  // Kinds that cannot start end first, together; then the engines start in kind order,
  // each on a turn of its own (its diff walks every row and every local record).
  ESyncType failed = ESyncType::empty;
  const bool readable[] = {index->data.has_value(), index->event.has_value(), index->note.has_value()};
  for (int i = 0; i < 3; ++i) {
    const ESyncType kind = kKinds[i].kind;
    if (holds(type, kind) && (!readable[i] || engine(kind) == nullptr)) {
      if (engine(kind) == nullptr) Logger::warning(log_topic::kSync, "queryIndex: no engine for {}", kKinds[i].word);
      failed = add(failed, kind);
    }
  }
  // If all three kinds were asked for and only event is unreadable, event is emitted here and data
  // and note remain to start. Dereferencing a part below relies on this removal.
  fail(failed, run);
  const ESyncType starting = remove(type, failed);
  // The engines are looked up again at their turn: one may have been taken away since.
  const auto start = [this, index, run, startedFor, timestamp = timestamp_](ESyncType kind) {
    switch (kind) {
      case ESyncType::data:
        if (data_ == nullptr) return fail(kind, run);
        data_->beginRun(run, startedFor, srvno_);
        return data_->startSync(timestamp, *index->data);
      case ESyncType::event:
        if (event_ == nullptr) return fail(kind, run);
        event_->beginRun(run, startedFor, srvno_);
        return event_->startSync(timestamp, *index->event);
      case ESyncType::note:
        if (note_ == nullptr) return fail(kind, run);
        note_->beginRun(run, startedFor, srvno_);
        return note_->startSync(timestamp, *index->note);
      default:
        return;
    }
  };
  std::vector<ESyncType> order;
  for (const KindWord& k : kKinds) {
    if (holds(starting, k.kind)) order.push_back(k.kind);
  }
  startInTurns(std::move(order), 0, start);
}

// Runs the first start at once, within the caller's turn, and chains one idle callback per
// remaining kind. The connection is held in starts_, which lets cancel() drop the rest of the
// chain.
void SyncIndexService::startInTurns(std::vector<ESyncType> order, std::size_t next,
                                    std::function<void(ESyncType)> start) {
  if (next >= order.size()) return;
  start(order[next]);
  if (next + 1 >= order.size()) return;
  // At idle priority: drawing and input go first, and each start is a turn of its own.
  starts_.add(Glib::signal_idle().connect(
      [this, order = std::move(order), next, start = std::move(start)]() mutable {
        startInTurns(std::move(order), next + 1, std::move(start));
        // Returning false disconnects the callback, which must run only once since its captures
        // have been moved out.
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE));
}

}  // namespace moravin
