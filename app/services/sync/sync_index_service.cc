#include "services/sync/sync_index_service.h"

#include <string>
#include <utility>
#include <vector>

#include "net/http/base_client.h"
#include "services/sync/request_cancellable.h"
#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/sync/sync_account_state.h"
#include "services/sync/sync_index.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "sync";

struct KindWord {
  ESyncType kind;
  const char* word;
  const char* timestampMember;
  SubAccountService::SyncKind storedKind;
};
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
  return !SharedPref::box().getOr<bool>(SubAccountService::kShowPrivateAccount, false);
}

}  // namespace

void SyncIndexService::setEngines(SyncDataEngine* data, SyncEventEngine* event, SyncNoteEngine* note) {
  data_ = data;
  event_ = event;
  note_ = note;
}

SyncEngineBase* SyncIndexService::engine(ESyncType kind) const {
  switch (kind) {
    case ESyncType::data: return data_;
    case ESyncType::event: return event_;
    case ESyncType::note: return note_;
    default: return nullptr;
  }
}

std::int64_t SyncIndexService::storedTimestamp(ESyncType kind) const {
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

  std::string words;
  for (const KindWord& k : kKinds) {
    if (!holds(type, k.kind)) continue;
    if (!words.empty()) words += ",";
    words += k.word;
  }
  const SyncAccountState startedFor = SyncAccountState::current();
  cancel();
  request_ = newRequestCancellable();
  BaseClient::requestWithSyncCookie<nlohmann::ordered_json>(
      UrlGlobal::getApiDataHostByServerId(srvno) + "api/sync/v2/index/" + words, RequestType::post,
      [this, type, run](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
        Logger::debug(kTopic, "queryIndex Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
        request_.reset();
        fail(type, run);
      },
      [this, type, run, startedFor](std::optional<nlohmann::ordered_json> payload) {
        request_.reset();
        if (SyncAccountState::current() != startedFor) {
          Logger::debug(kTopic, "queryIndex: reply for another account or mode ignored");
          fail(type, run);  // the coordinator ends the run without storing anything
          return;
        }
        handOut(payload.value_or(nlohmann::ordered_json::object()), run);
      },
      buildBody(type, *this), nullptr, request_);
}

void SyncIndexService::cancel() {
  if (request_) {
    request_->cancel();
    request_.reset();
  }
}

void SyncIndexService::fail(ESyncType kinds, std::uint64_t run) {
  if (isEmpty(kinds)) return;
  syncResult_ = SyncResult{};
  syncResult_.error = ESyncError::serverError;
  complete_.emit(kinds, syncResult_, run);
}

void SyncIndexService::handOut(const nlohmann::ordered_json& payload, std::uint64_t run) {
  std::string error;
  const std::optional<SyncIndex> index = SyncIndex::fromJson(payload, &error);
  if (!index) {
    Logger::debug(kTopic, "queryIndex Failed: unreadable index: {}", error);
    fail(syncType_, run);
    return;
  }
  if (!error.empty()) Logger::debug(kTopic, "queryIndex: part of the index unreadable: {}", error);
  timestamp_ = index->timestamp;
  const ESyncType type = syncType_;
  const SyncAccountState startedFor = SyncAccountState::current();

  // Kinds that cannot start end first, together; then the engines start in kind order.
  ESyncType failed = ESyncType::empty;
  const bool readable[] = {index->data.has_value(), index->event.has_value(), index->note.has_value()};
  for (int i = 0; i < 3; ++i) {
    const ESyncType kind = kKinds[i].kind;
    if (holds(type, kind) && (!readable[i] || engine(kind) == nullptr)) {
      if (engine(kind) == nullptr) Logger::warning(kTopic, "queryIndex: no engine for {}", kKinds[i].word);
      failed = add(failed, kind);
    }
  }
  fail(failed, run);
  const ESyncType starting = remove(type, failed);
  if (holds(starting, ESyncType::data)) {
    data_->beginRun(run, startedFor, srvno_);
    data_->startSync(timestamp_, *index->data);
  }
  if (holds(starting, ESyncType::event)) {
    event_->beginRun(run, startedFor, srvno_);
    event_->startSync(timestamp_, *index->event);
  }
  if (holds(starting, ESyncType::note)) {
    note_->beginRun(run, startedFor, srvno_);
    note_->startSync(timestamp_, *index->note);
  }
}

}  // namespace moravin
