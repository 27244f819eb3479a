// Changes made while the service was away leave on their own once it answers again:
// on the socket's connection, on the first answered request after a miss, and at start
// once the records are loaded and the service has answered; never twice for one run. A
// service that cuts the upload is asked again after a pause that grows, not at once.
#include "services/sync/unsent_upload.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/event.h"
#include "framework/registry.h"
#include "net/http/service_reach.h"
#include "services/sync/sync_event.h"
#include "services/ws/ws_event.h"
#include "support/main_loop.h"
#include "sync_engine_fixture.h"

namespace moravin {
namespace {

class UnsentUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceReach::resetForTest();
    UnsentUpload::Port port;
    port.signedIn = [this] { return signedIn_; };
    port.unsentKinds = [this] { return unsent_; };
    port.syncing = [this] { return syncing_; };
    port.needSync = [this](ESyncType kinds, bool tip) { syncs_.push_back(syncTypeName(kinds) + (tip ? " tip" : "")); };
    upload_ = &Registry::instance().put(std::make_unique<UnsentUpload>(bus_, std::move(port)), true);
  }
  void TearDown() override {
    Registry::instance().clear();
    ServiceReach::resetForTest();
  }

  // Lets the checks asked for so far run: they end the wait, whatever they decide.
  void settle(int checks) { ASSERT_TRUE(test::pumpUntil([&] { return upload_->checks() == checks; })); }

  Event bus_;
  UnsentUpload* upload_ = nullptr;
  bool signedIn_ = true;
  bool syncing_ = false;
  ESyncType unsent_ = ESyncType::dataNote;
  std::vector<std::string> syncs_;
};

TEST_F(UnsentUploadTest, TheServiceAnsweringAgainUploadsWhatIsUnsent) {
  struct Case {
    const char* name;
    bool signedIn;
    ESyncType unsent;
    std::vector<std::string> syncs;
  };
  const Case cases[] = {
      {"two day lines and a note line", true, ESyncType::dataNote, {"dataNote tip"}},
      {"nothing unsent", true, ESyncType::empty, {}},
      {"signed out", false, ESyncType::dataNote, {}},
  };
  int checks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signedIn_ = c.signedIn;
    unsent_ = c.unsent;
    syncs_.clear();
    ServiceReach::reportMissed();
    ServiceReach::reportAnswered();
    settle(++checks);
    EXPECT_EQ(syncs_, c.syncs);
  }
  // Further answers while the service stays up, and a socket that did not connect, ask
  // for no check: once everything they set off has run, nothing was checked.
  signedIn_ = true;
  unsent_ = ESyncType::dataNote;
  syncs_.clear();
  ServiceReach::reportAnswered();
  bus_.fire(WsEvent{WsEventState::connect, false, {}});
  ASSERT_TRUE(test::pumpUntil([&] { return bus_.pending() == 0; }));
  test::pumpPending();
  EXPECT_EQ(upload_->checks(), checks) << "a check was asked without a return";
  EXPECT_TRUE(syncs_.empty());
  bus_.fire(WsEvent{WsEventState::connect, true, {}});
  settle(++checks);
  EXPECT_EQ(syncs_, std::vector<std::string>{"dataNote tip"}) << "the socket's return asked";
}

TEST_F(UnsentUploadTest, AStartWaitsForTheServiceToAnswer) {
  upload_->recordsLoaded();  // the service has not answered in this run yet
  ServiceReach::reportMissed();
  bus_.fire(WsEvent{WsEventState::connect, false, {}});
  ASSERT_TRUE(test::pumpUntil([&] { return bus_.pending() == 0; }));
  test::pumpPending();
  EXPECT_EQ(upload_->checks(), 0);
  ServiceReach::reportAnswered();
  settle(1);
  EXPECT_EQ(syncs_, std::vector<std::string>{"dataNote tip"});

  // A later start (another account's records) with the service up checks at once.
  syncs_.clear();
  unsent_ = ESyncType::event;
  upload_->recordsLoaded();
  settle(2);
  EXPECT_EQ(syncs_, std::vector<std::string>{"event tip"});
}

TEST_F(UnsentUploadTest, AReturnDuringARunLooksAgainWhenItEnds) {
  ServiceReach::reportAnswered();
  settle(1);
  syncs_.clear();
  syncing_ = true;  // the network's return started a run a moment before
  ServiceReach::reportMissed();
  ServiceReach::reportAnswered();
  settle(2);
  EXPECT_TRUE(syncs_.empty()) << "nothing is asked while a run goes on";

  struct Case {
    const char* name;
    ESyncType leftUnsent;
    std::vector<std::string> syncs;
  };
  const Case cases[] = {
      {"the run sent everything", ESyncType::empty, {}},
      {"a note saved during the run", ESyncType::note, {"note tip"}},
  };
  int checks = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    syncing_ = true;
    if (checks > 2) {
      ServiceReach::reportMissed();
      ServiceReach::reportAnswered();
      settle(++checks);
    }
    syncing_ = false;
    unsent_ = c.leftUnsent;
    syncs_.clear();
    SyncResult sent;
    sent.error = ESyncError::success;
    bus_.fire(SyncEvent{SyncEventState::syncComplete, sent});
    settle(++checks);
    EXPECT_EQ(syncs_, c.syncs);
  }
}

// The real coordinator and engines against a service that answers the index but cuts
// every upload before answering: the index of each try answers after the last try's
// miss, which once started the next try at once, and each told its failure.
class UnsentUploadSyncTest : public test::SyncEngineFixture {
 protected:
  void SetUp() override {
    test::SyncEngineFixture::SetUp();
    ServiceReach::resetForTest();
    UnsentUpload::Port port;
    port.signedIn = [] { return true; };
    port.unsentKinds = [this] { return items_->isUnsyncDataExist() ? ESyncType::data : ESyncType::empty; };
    port.syncing = [this] { return sync_->isSyncing(); };
    port.needSync = [this](ESyncType kinds, bool tip) { sync_->needSync(kinds, tip); };
    port.later = [this](unsigned ms, std::function<void()> fn) {
      pauses_.push_back(ms);
      retry_ = std::move(fn);
    };
    upload_ = &Registry::instance().put(std::make_unique<UnsentUpload>(bus_, std::move(port)), true);
  }

  // The failures told to the user: the banner shows for a run that asked for it.
  [[nodiscard]] int notices() const {
    int n = 0;
    for (const SyncResult& r : completions()) n += r.showTip && !r.succeeded() ? 1 : 0;
    return n;
  }
  // Lets what the last run set off happen: its follow-up, if any, has started and ended.
  void settleRuns() {
    settle();
    ASSERT_TRUE(test::pumpUntil([&] { return !sync_->isSyncing(); }));
    settle();
  }
  void retry() {
    ASSERT_TRUE(retry_);
    auto fn = std::exchange(retry_, nullptr);
    const std::size_t before = completions().size();
    fn();
    ASSERT_TRUE(waitForCompletions(before + 1));
    settleRuns();
  }

  UnsentUpload* upload_ = nullptr;
  std::vector<unsigned> pauses_;
  std::function<void()> retry_;
};

TEST_F(UnsentUploadSyncTest, ACutUploadIsTriedAgainAfterAPauseThatGrowsWithOneNotice) {
  test::Fault cut;
  cut.drop = true;
  cloud_.fault("api/data/v1/upload", cut);
  localDay(dayId(1), "Bread", 0, true);
  bus_.fire(WsEvent{WsEventState::connect, true, {}});  // the socket is up: unsent records leave
  ASSERT_TRUE(waitForCompletions(1));
  settleRuns();
  EXPECT_EQ(completions().size(), 1u) << "tried again at once";
  EXPECT_EQ(pauses_, std::vector<unsigned>{2000});
  // Another answer during the pause starts nothing.
  ServiceReach::reportMissed();
  ServiceReach::reportAnswered();
  settleRuns();
  EXPECT_EQ(completions().size(), 1u);

  retry();
  retry();
  EXPECT_EQ(completions().size(), 3u);
  EXPECT_EQ(pauses_, (std::vector<unsigned>{2000, 4000, 8000}));
  EXPECT_EQ(notices(), 1) << "one notice for the series";
  EXPECT_EQ(cloud_.requestsTo("api/data/v1/upload").size(), 3u);

  // The service takes it: the series ends, and the next cut starts from the first pause.
  cloud_.clearFaults();
  retry();
  EXPECT_TRUE(completions().back().succeeded());
  EXPECT_EQ(serverContent(dayId(1)), "Bread");
  EXPECT_EQ(pauses_.size(), 3u);
  cloud_.fault("api/data/v1/upload", cut);
  localDay(dayId(2), "Milk", 0, true);
  sync_->needSync(ESyncType::data, true);
  ASSERT_TRUE(waitForCompletions(5));
  settleRuns();
  EXPECT_EQ(pauses_, (std::vector<unsigned>{2000, 4000, 8000, 2000}));
  EXPECT_EQ(notices(), 2);
  // Capped: a service that stays so is asked every few minutes.
  for (int i = 0; i < 10; ++i) retry();
  EXPECT_EQ(pauses_.back(), UnsentUpload::kMaxRetryMs);
  EXPECT_EQ(notices(), 2);
}

}  // namespace
}  // namespace moravin
