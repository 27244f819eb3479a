/*
 * Plugs the sync protocol into a fake cloud, with one handler for each route the protocol lists. A
 * request passes through three steps in order: the path's one-time hook, the protocol itself, then
 * any skew of the reply. Tests seed and read records by calling the same protocol directly,
 * without those steps. The handlers and the peer share one State, whose mutex is released before
 * hooks or the protocol run.
 */
#include "fakes/fake_sync_peer.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "service/service_store.h"
#include "service/sync_protocol.h"

namespace moravin::test {

namespace {

using Json = FakeSyncPeer::Json;
using service::RecordKind;

}  // namespace

// store is declared before sync so that it is destroyed after it: the protocol is built on *store.
struct FakeSyncPeer::State {
  std::unique_ptr<service::ServiceStore> store;
  std::shared_ptr<service::SyncProtocol> sync;  // replaced under the mutex (replaceService)
  int srvno = 1;
  std::mutex mutex;  // guards skews, before and the replacing of sync
  std::map<std::string, std::pair<Skew, int>> skews;  // path -> (skew, times left)
  std::map<std::string, std::function<void()>> before;  // path -> run once before its next request

  // Copies the pointer under the lock and works on the copy, so a protocol replaced meanwhile
  // lives until this request is done and the mutex is not held during it. An empty result, for a
  // path the protocol does not serve, becomes a 404.
  FakeReply handle(const FakeRequest& request) {
    std::shared_ptr<service::SyncProtocol> protocol;
    {
      std::lock_guard lock(mutex);
      protocol = sync;
    }
    return protocol->handle(request).value_or(FakeReply::failure(service::errorid::kNoSuchPath, "no such endpoint", 404));
  }

  void runBefore(const std::string& path) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex);
      const auto it = before.find(path);
      if (it == before.end()) return;
      // Taken out of the map before it is called, outside the lock, so the hook may itself call
      // beforeNext() or skew() without deadlocking, even for the same path.
      hook = std::move(it->second);
      before.erase(it);
    }
    hook();
  }

  // Alters the "list" of a successful reply's payload as the path's skew says.
  void applySkew(const std::string& path, FakeReply& reply) {
    Skew skew = Skew::none;
    {
      std::lock_guard lock(mutex);
      const auto it = skews.find(path);
      if (it == skews.end() || it->second.first == Skew::none) return;
      skew = it->second.first;
      // With times 2 the count goes 2, 1, 0 and the entry is erased on the second reply; a count
      // that is not positive is left alone and the skew stays. The count drops before the body is
      // examined, so a failed reply uses up a turn too.
      if (it->second.second > 0 && --it->second.second == 0) skews.erase(it);
    }
    Json envelope = Json::parse(reply.body, nullptr, false);
    // Text that is not JSON parses to a discarded value, which is no object. Such replies, and
    // those without a successful payload, go out untouched, as only the parsed copy was handled.
    if (!envelope.is_object() || envelope.value("result", 0) != 1 || !envelope["vdata"].is_object()) return;
    Json& payload = envelope["vdata"];
    if (skew == Skew::noList) {
      payload.erase("list");
    } else {
      Json& list = payload["list"];
      if (!list.is_array()) list = Json::array();
      // From [a, b, c]: fewer gives [a, b], extra [a, b, c, c marked __extra], duplicate [a, b, c,
      // a], repeated [a, b, a]. An empty list is unchanged by fewer and duplicate, and repeated
      // needs at least two entries.
      switch (skew) {
        case Skew::fewer:
          if (!list.empty()) list.erase(list.size() - 1);
          break;
        case Skew::extra:
          list.push_back(list.empty() ? Json::object() : list.back());
          list.back()["__extra"] = true;
          break;
        case Skew::duplicate:
          if (!list.empty()) list.push_back(list.front());
          break;
        case Skew::repeated:
          if (list.size() > 1) list.back() = list.front();
          break;
        case Skew::garbage: list.push_back("garbage"); break;
        default: break;
      }
    }
    reply = FakeReply::json(envelope);
  }
};

FakeSyncPeer::FakeSyncPeer(FakeCloud& cloud, int srvno, Receipts receipts) : state_(std::make_shared<State>()) {
  std::string error;
  state_->store = service::ServiceStore::open(":memory:", error);
  if (!state_->store) throw std::runtime_error("the fake sync peer's store: " + error);
  state_->srvno = srvno;
  state_->sync = std::make_shared<service::SyncProtocol>(
      *state_->store, srvno,
      receipts == Receipts::kept ? service::SyncProtocol::Receipts::kept : service::SyncProtocol::Receipts::none);
  // The handlers hold State itself rather than the peer, so they stay usable if the cloud outlives
  // the peer.
  std::shared_ptr<State> s = state_;
  for (const auto& [method, path] : service::SyncProtocol::routes()) {
    cloud.on(method, path, [s, path = path](const FakeRequest& r) {
      // The hook comes first so that the request sees its changes; the skew comes last and touches
      // only the reply, so what an upload stored is unaffected.
      s->runBefore(path);
      FakeReply reply = s->handle(r);
      s->applySkew(path, reply);
      return reply;
    });
  }
}

FakeSyncPeer::~FakeSyncPeer() = default;

void FakeSyncPeer::addAccount(const std::string& cookie, const std::string& account) {
  std::lock_guard lock(state_->store->mutex());
  (void)state_->store->ensureAccount(account);
  (void)state_->store->addSession(cookie, account);
}

// Like the other put functions, returns 0 in place of a time when the protocol gives no result.
std::int64_t FakeSyncPeer::putDayItem(const std::string& account, Json record) {
  return state_->sync->put(account, RecordKind::data, std::move(record)).value_or(0);
}

std::int64_t FakeSyncPeer::putEvent(const std::string& account, Json record) {
  return state_->sync->put(account, RecordKind::event, std::move(record)).value_or(0);
}

std::int64_t FakeSyncPeer::putNote(const std::string& account, Json record) {
  return state_->sync->put(account, RecordKind::note, std::move(record)).value_or(0);
}

std::int64_t FakeSyncPeer::putConfig(const std::string& account, const std::string& key, Json value) {
  return state_->sync->putConfig(account, key, std::move(value)).value_or(0);
}

Json FakeSyncPeer::dayItem(const std::string& account, const std::string& uniqueId, std::int64_t subAccount) const {
  return state_->sync->current(account, RecordKind::data, uniqueId, subAccount);
}

Json FakeSyncPeer::event(const std::string& account, const std::string& cid) const {
  return state_->sync->current(account, RecordKind::event, cid);
}

Json FakeSyncPeer::note(const std::string& account, const std::string& cid) const {
  return state_->sync->current(account, RecordKind::note, cid);
}

std::vector<Json> FakeSyncPeer::dayItemVersions(const std::string& account, const std::string& uniqueId,
                                                std::int64_t subAccount) const {
  return state_->sync->versions(account, RecordKind::data, uniqueId, subAccount);
}

std::vector<Json> FakeSyncPeer::noteVersions(const std::string& account, const std::string& cid) const {
  return state_->sync->versions(account, RecordKind::note, cid);
}

// A kind other than these three counts as 0, so a misspelt one looks like an empty account.
std::size_t FakeSyncPeer::recordCount(const std::string& account, const std::string& kind) const {
  if (kind == "data") return state_->sync->count(account, RecordKind::data);
  if (kind == "event") return state_->sync->count(account, RecordKind::event);
  if (kind == "note") return state_->sync->count(account, RecordKind::note);
  return 0;
}

std::int64_t FakeSyncPeer::clock(const std::string& account) const { return state_->sync->clock(account); }

void FakeSyncPeer::replaceService() {
  auto next = std::make_shared<service::SyncProtocol>(*state_->store, state_->srvno);
  std::lock_guard lock(state_->mutex);
  state_->sync = std::move(next);
}

// Replaces the path's earlier skew and its remaining count; Skew::none therefore ends a standing
// one.
void FakeSyncPeer::skew(const std::string& path, Skew skew, int times) {
  std::lock_guard lock(state_->mutex);
  state_->skews[path] = {skew, times};
}

FakeReply FakeSyncPeer::handle(const FakeRequest& request) {
  return state_->handle(request);
}

void FakeSyncPeer::beforeNext(const std::string& path, std::function<void()> hook) {
  std::lock_guard lock(state_->mutex);
  state_->before[path] = std::move(hook);
}

void FakeSyncPeer::onMerged(std::function<void()> hook) { state_->sync->onMerged(std::move(hook)); }

void FakeSyncPeer::onChange(std::function<void(const std::string&, const std::string&, std::int64_t)> hook) {
  // An empty hook is passed on as nullptr, because the wrapper below would look like a set hook
  // and throw when called. The wrapper drops the protocol's fourth argument.
  if (!hook) {
    state_->sync->onChange(nullptr);
    return;
  }
  state_->sync->onChange([hook = std::move(hook)](const std::string& account, const std::string& kind,
                                                  std::int64_t ts, const std::string&) { hook(account, kind, ts); });
}

}  // namespace moravin::test
