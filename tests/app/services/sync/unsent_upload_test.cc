// Changes made while the service was away leave on their own once it answers again:
// on the socket's connection, on the first answered request after a miss, and at start
// once the records are loaded and the service has answered; never twice for one run.
#include "services/sync/unsent_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/event.h"
#include "framework/registry.h"
#include "net/http/service_reach.h"
#include "services/sync/sync_event.h"
#include "services/ws/ws_event.h"
#include "support/main_loop.h"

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
    bus_.fire(SyncEvent{SyncEventState::syncComplete, SyncResult{}});
    settle(++checks);
    EXPECT_EQ(syncs_, c.syncs);
  }
}

}  // namespace
}  // namespace moravin
