// The sync services against the fake peer: the index service, the configuration
// service and the coordinator registered as the application registers them, with stub
// engines that record what the index hands them and complete when the test says so (or
// at once, with a preset result). Every SyncEvent on the bus is recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_sync_peer.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/sync/sync_config_service.h"
#include "services/sync/sync_coordinator.h"
#include "services/sync/sync_engine.h"
#include "services/sync/sync_event.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/sync_subs_service.h"
#include "support/fake_orlenta.h"

namespace moravin::test {

// The transport failures every request of the sync must survive: a 500, a body that is
// not JSON, a dropped connection, and a reply later than the client's time-out (the
// client is then configured with a short time-out: `shortTimeout`). That reply is held
// until the test ends rather than sent after a delay: a client whose loop a busy machine
// kept away past the delay would find the late reply and its own time-out ready together,
// and take the reply.
struct TransportFault {
  const char* name;
  Fault fault;
  bool shortTimeout;
};
inline std::vector<TransportFault> transportFaults() {
  Fault status500;
  status500.status = 500;
  Fault nonJson;
  nonJson.nonJson = true;
  Fault drop;
  drop.drop = true;
  Fault slow;
  slow.hold = true;
  return {{"500", status500, false}, {"not JSON", nonJson, false}, {"dropped", drop, false},
          {"past the time-out", slow, true}};
}

template <class Part>
class StubEngine final : public SyncEngine<Part> {
 public:
  StubEngine(ESyncType kind, const std::string& key) : SyncEngine<Part>(kind, key) {}

  void startSync(std::optional<std::int64_t> timestamp, const Part& part) override {
    ++starts;
    lastTimestamp = timestamp;
    lastPart = part;
    if (onStart) onStart();
    if (autoResult) finish(*autoResult);
  }

  // Ends the part with `result`; on success the index timestamp is kept (when set).
  void finish(SyncResult result) {
    this->syncResult_ = result;
    if (result.error == ESyncError::success && lastTimestamp) this->keepTimestamp(*lastTimestamp);
    this->notifyComplete();
  }

  static SyncResult ok(std::int64_t down, std::int64_t up) {
    SyncResult r;
    r.lastDownloadCount = down;
    r.lastUploadCount = up;
    r.error = ESyncError::success;
    return r;
  }
  static SyncResult failed(ESyncError error) {
    SyncResult r;
    r.error = error;
    return r;
  }

  int starts = 0;
  std::optional<std::int64_t> lastTimestamp;
  std::optional<Part> lastPart;
  std::optional<SyncResult> autoResult = ok(0, 0);  // nothing: wait for finish()
  std::function<void()> onStart;                     // runs on the part's own turn, before autoResult
};

class SyncFixture : public CloudFixture {
 protected:
  using Json = nlohmann::ordered_json;

  void SetUp() override {
    CloudFixture::SetUp();
    peer_ = std::make_unique<FakeSyncPeer>(cloud_, 2);
    peer_->addAccount("sid=ann", "ann");
    Registry& r = Registry::instance();
    subs_ = &r.put(std::make_unique<SubAccountService>(), true);
    calendarConfig_ = &r.put(std::make_unique<CalendarConfigService>(), true);
    index_ = &r.put(std::make_unique<SyncIndexService>(), true);
    installEngines();
    r.put(std::make_unique<SyncSubsService>(), true);
    config_ = &r.put(std::make_unique<SyncConfigService>(), true);
    startCoordinator();
    subscription_ = bus_.on<SyncEvent>([this](const SyncEvent& e) { events_.push_back(e); });
  }

  // Registers the coordinator over the index's engines, its hooks recording what it does
  // (again after a restart: it takes the engines' completions from its start).
  void startCoordinator() {
    Registry& r = Registry::instance();
    r.remove<SyncService>(/*force=*/true);
    sync_ = static_cast<SyncCoordinator*>(&r.put<SyncService>(
        std::unique_ptr<SyncService>(std::make_unique<SyncCoordinator>(bus_, *index_, *config_)), true));
    SyncCoordinator::Hooks hooks;
    hooks.sendMessage = [this](const std::string& text) { sent_.push_back(Json::parse(text)); };
    hooks.taskAutoDelay = [this] {
      ++taskDelays_;
      return taskDelayMoves_;
    };
    hooks.requestReview = [this] { ++reviews_; };
    sync_->setHooks(std::move(hooks));
    SubAccountService::Hooks subHooks;
    sync_->bindSubAccountHooks(subHooks);  // as the start-up wiring binds them
    subs_->setHooks(std::move(subHooks));
  }

  void TearDown() override {
    subscription_ = {};
    CloudFixture::TearDown();
  }

  // Hands the index its engines before the coordinator registers (stubs here).
  virtual void installEngines() { index_->setEngines(&data_, &event_, &note_); }

  static std::int64_t stored(const char* key) { return SharedPref::box().getOr<std::int64_t>(key, 0); }
  static void store(const char* key, std::int64_t value) { SharedPref::box().write(key, value); }

  // Waits until the bus delivered `count` syncComplete messages.
  bool waitForCompletions(std::size_t count) {
    return pumpUntil([&] { return completions().size() >= count; });
  }
  [[nodiscard]] std::vector<SyncResult> completions() const {
    std::vector<SyncResult> out;
    for (const SyncEvent& e : events_) {
      if (e.state == SyncEventState::syncComplete) out.push_back(*e.result);
    }
    return out;
  }
  [[nodiscard]] std::size_t starts() const {
    std::size_t n = 0;
    for (const SyncEvent& e : events_) n += e.state == SyncEventState::syncStart ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::vector<std::string> indexPaths() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : cloud_.requests()) {
      if (r.path.rfind("api/sync/v2/index/", 0) == 0) out.push_back(r.path.substr(18));
    }
    return out;
  }
  // Lets everything already on its way arrive (replies held by the cloud excepted).
  void settle() {
    cloud_.reply("GET", "sentinel", FakeReply::envelope());
    Fault slow;
    slow.delayMs = 150;
    cloud_.fault("sentinel", slow, 1);
    call(url("sentinel"), RequestType::get);
    pumpPending();
  }

  ScopedFakeOrlenta engine_;
  std::unique_ptr<FakeSyncPeer> peer_;
  StubEngine<SyncIndex::DataIndexResp> data_{ESyncType::data, "last_sync_data_timestamp"};
  StubEngine<SyncIndex::EventIndexResp> event_{ESyncType::event, "last_sync_event_timestamp"};
  StubEngine<SyncIndex::NoteIndexResp> note_{ESyncType::note, "last_sync_note_timestamp"};
  SubAccountService* subs_ = nullptr;
  CalendarConfigService* calendarConfig_ = nullptr;
  SyncIndexService* index_ = nullptr;
  SyncConfigService* config_ = nullptr;
  SyncCoordinator* sync_ = nullptr;
  Subscription subscription_;
  std::vector<SyncEvent> events_;
  std::vector<Json> sent_;
  int taskDelays_ = 0;
  bool taskDelayMoves_ = false;
  int reviews_ = 0;
};

}  // namespace moravin::test
