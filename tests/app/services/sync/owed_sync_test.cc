// A kind owed a run gets one: changes made while the service was away leave on their own
// once it answers again (on the socket's connection, on the first answered request after
// a miss, and at start once the records are loaded and the service has answered), never
// twice for one run; a run that failed, on its way up or down, is tried again after a
// pause that grows, and nothing but hearing the service again or another run's success
// moves that try, and then only forward; a success never moves the try of a kind the
// service refused.
#include "services/sync/owed_sync.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/event.h"
#include "framework/lifetime.h"
#include "framework/registry.h"
#include "net/http/service_reach.h"
#include "services/sync/sync_event.h"
#include "services/ws/ws_event.h"
#include "support/main_loop.h"
#include "sync_engine_fixture.h"

namespace moravin {
namespace {

class OwedSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceReach::resetForTest();
    OwedSync::Port port;
    port.signedIn = [this] { return signedIn_; };
    port.unsentKinds = [this] { return unsent_; };
    port.syncing = [this] { return syncing_; };
    // A run asked for goes well at once.
    port.needSync = [this](ESyncType kinds, bool tip) {
      syncs_.push_back(syncTypeName(kinds) + (tip ? " tip" : ""));
      upload_->runStarted(kinds);
      upload_->runEnded(kinds, kinds);
    };
    upload_ = &Registry::instance().put(std::make_unique<OwedSync>(bus_, std::move(port)), true);
  }
  void TearDown() override {
    Registry::instance().clear();
    ServiceReach::resetForTest();
  }

  // Lets the checks asked for so far run: they end the wait, whatever they decide.
  void settle(int checks) { ASSERT_TRUE(test::pumpUntil([&] { return upload_->checks() == checks; })); }

  Event bus_;
  OwedSync* upload_ = nullptr;
  bool signedIn_ = true;
  bool syncing_ = false;
  ESyncType unsent_ = ESyncType::dataNote;
  std::vector<std::string> syncs_;
};

TEST_F(OwedSyncTest, TheServiceAnsweringAgainUploadsWhatIsUnsent) {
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

TEST_F(OwedSyncTest, AStartWaitsForTheServiceToAnswer) {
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

TEST_F(OwedSyncTest, AReturnDuringARunLooksAgainWhenItEnds) {
  ServiceReach::reportAnswered();
  settle(1);
  syncs_.clear();

  struct Case {
    const char* name;
    ESyncType savedDuringRun;
    std::vector<std::string> syncs;
  };
  const Case cases[] = {
      {"the run sent everything", ESyncType::empty, {}},
      {"a note saved during the run", ESyncType::note, {"note tip"}},
  };
  int checks = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The network's return started a run a moment before.
    upload_->runStarted(ESyncType::dataNote);
    syncing_ = true;
    ServiceReach::reportMissed();
    ServiceReach::reportAnswered();
    settle(++checks);
    EXPECT_TRUE(syncs_.empty()) << "nothing is asked while a run goes on";
    upload_->owe(c.savedDuringRun);  // a save asks for its run
    syncing_ = false;
    unsent_ = c.savedDuringRun;
    upload_->runEnded(ESyncType::dataNote, ESyncType::dataNote);
    settle(++checks);
    EXPECT_EQ(syncs_, c.syncs);
    syncs_.clear();
  }
}

// The real coordinator and engines against the service's own sync code. The pauses are
// recorded and a try runs when the test says its pause is over (`retry`).
class OwedSyncRunTest : public test::SyncEngineFixture {
 protected:
  void SetUp() override {
    test::SyncEngineFixture::SetUp();
    ServiceReach::resetForTest();
    OwedSync::Port port;
    port.signedIn = [] { return true; };
    port.unsentKinds = [this] {
      ESyncType kinds = ESyncType::empty;
      if (items_->isUnsyncDataExist()) kinds = add(kinds, ESyncType::data);
      if (noteService_->isUnsyncDataExist()) kinds = add(kinds, ESyncType::note);
      return kinds;
    };
    port.syncing = [this] { return sync_->isSyncing(); };
    port.needSync = [this](ESyncType kinds, bool tip) { sync_->needSync(kinds, tip); };
    port.syncSettings = [this] { config_->syncOwed(); };
    port.syncSubAccounts = [this] { subs_->retrySubAccountList(); };
    port.later = [this](unsigned ms, std::function<void()> fn) {
      pauses_.push_back(ms);
      retry_ = std::move(fn);
    };
    port.soon = [this](std::function<void()> fn) {
      if (holdChecks_) {
        heldChecks_.push_back(std::move(fn));
      } else {
        checks_.idle(std::move(fn));
      }
    };
    upload_ = &Registry::instance().put(std::make_unique<OwedSync>(bus_, std::move(port)), true);
  }
  void TearDown() override {
    checks_.clear();  // no try runs once the service is gone
    heldChecks_.clear();
    test::SyncEngineFixture::TearDown();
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
  // The pause is over: the try runs, and what it set off.
  void retry() {
    ASSERT_TRUE(retry_);
    auto fn = std::exchange(retry_, nullptr);
    const std::size_t before = completions().size();
    fn();
    ASSERT_TRUE(waitForCompletions(before + 1));
    settleRuns();
  }

  OwedSync* upload_ = nullptr;
  std::vector<unsigned> pauses_;
  std::function<void()> retry_;
  // Tries due at once run on a later turn, or, while holdChecks_, when the test says.
  bool holdChecks_ = false;
  std::vector<std::function<void()>> heldChecks_;
  Lifetime checks_;
};

// A service that answers the index but cuts every upload before answering: the index of
// each try answers after the last try's miss, which once started the next try at once,
// and each told its failure.
TEST_F(OwedSyncRunTest, ACutUploadIsTriedAgainAfterAPauseThatGrowsWithOneNotice) {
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
  EXPECT_EQ(pauses_.back(), OwedSync::kMaxRetryMs);
  EXPECT_EQ(notices(), 2);
}

// A day's upload is cut and, during its pause, a note's run goes well: the service takes
// uploads again, so the day's try comes at once, quietly, as the series' next; nothing
// pressed, and the pause it replaced does nothing when it ends.
TEST_F(OwedSyncRunTest, ASuccessOfAnotherKindBringsThePendingTryForward) {
  test::Fault cut;
  cut.drop = true;
  cloud_.fault("api/data/v1/upload", cut, 1);
  localDay(dayId(1), "Apples\nBread rye", 0, true);
  sync_->needSync(ESyncType::data, true);
  ASSERT_TRUE(waitForCompletions(1));
  ASSERT_TRUE(retry_ != nullptr);
  ASSERT_EQ(completions().size(), 1u);
  ASSERT_FALSE(completions().back().succeeded());

  localNote("note-1", "Pears", 0, true);
  sync_->needSync(ESyncType::note, true);
  ASSERT_TRUE(waitForCompletions(2));
  EXPECT_TRUE(completions()[1].succeeded());
  EXPECT_EQ(serverNoteContent("note-1"), "Pears");

  ASSERT_TRUE(test::pumpUntil([&] { return serverContent(dayId(1)) == "Apples\nBread rye"; }))
      << "the day stayed here: " << serverContent(dayId(1));
  settleRuns();
  EXPECT_FALSE(day(dayId(1))->it_mtime.value_or(false));
  ASSERT_EQ(completions().size(), 3u);
  EXPECT_TRUE(completions().back().succeeded());
  EXPECT_FALSE(completions().back().showTip) << "the series' next try, told no more";
  EXPECT_EQ(pauses_, std::vector<unsigned>{2000});
  std::exchange(retry_, nullptr)();
  settleRuns();
  EXPECT_EQ(completions().size(), 3u);
}

// An upload whose answer was lost is asked about before anything else; a question whose
// answer is lost in its turn leaves the day waiting, and the day is asked about again after
// the pause, as a cut upload is tried again: then stored once, never sent a second time.
TEST_F(OwedSyncRunTest, AnUnansweredReceiptQuestionIsAskedAgainAfterThePause) {
  const std::string receipts = "api/sync/v1/receipts";
  std::vector<test::TransportFault> faults = test::transportFaults();
  test::Fault cut;
  cut.cutAnswer = true;  // "Could not parse HTTP response"
  faults.push_back({"cut midway through the answer", cut, false});
  int round = 0;
  for (test::TransportFault f : faults) {
    SCOPED_TRACE(f.name);
    ++round;
    const std::string key = dayId(40 + round);
    const std::string content = "Bread " + std::to_string(round);
    localDay(key, content, 0, true);
    test::Fault lost;
    lost.drop = true;
    lost.applyBeforeDrop = true;
    cloud_.fault("api/data/v1/upload", lost, 1);
    sync_->needSync(ESyncType::data, true);
    ASSERT_TRUE(test::pumpUntil([&] { return retry_ != nullptr; }));
    settleRuns();
    ASSERT_EQ(serverContent(key), content) << "the service stored the upload whose answer was lost";
    const std::size_t uploads = cloud_.requestsTo("api/data/v1/upload").size();
    const std::size_t questions = cloud_.requestsTo(receipts).size();
    const std::size_t pauses = pauses_.size();

    BaseClient::Config config;
    if (f.shortTimeout) config.timeoutSeconds = 2;
    BaseClient::init(config);
    cloud_.fault(receipts, f.fault, 1);
    retry();
    EXPECT_EQ(cloud_.requestsTo(receipts).size(), questions + 1);
    EXPECT_TRUE(day(key)->it_mtime.value_or(false)) << "the day waits";
    ASSERT_EQ(pauses_.size(), pauses + 1) << "no try after the unanswered question";
    EXPECT_EQ(pauses_.back(), 4000u);

    BaseClient::init(BaseClient::Config{});
    retry();
    EXPECT_TRUE(completions().back().succeeded());
    EXPECT_FALSE(day(key)->it_mtime.value_or(false));
    EXPECT_EQ(cloud_.requestsTo("api/data/v1/upload").size(), uploads) << "sent a second time";
    int stored = 0;
    for (const Json& version : peer_->dayItemVersions("ann", key)) {
      stored += UrlGlobal::decodeUrl(version.value("sContent", "")) == content ? 1 : 0;
    }
    EXPECT_EQ(stored, 1);
  }
}

// A service that cannot be heard (its gateway answers "unavailable"): the pause grows while
// it stays so; hearing it again, by the socket's connection or any answered request, sends
// the day at once, told as the first try of a new series, and the pause given up does
// nothing when it runs. (Its counterpart, a service that answers but cuts every upload,
// keeps its growing pause through such answers: the test above.)
TEST_F(OwedSyncRunTest, HearingTheServiceAgainEndsThePause) {
  struct Case {
    const char* name;
    std::function<void()> hear;
  };
  const Case cases[] = {
      {"the socket connects", [this] { bus_.fire(WsEvent{WsEventState::connect, true, {}}); }},
      {"a request is answered", [this] { settle(); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    const std::string key = dayId(60 + round);
    test::Fault away;
    away.status = 503;
    cloud_.fault("api/sync/v2/index/data", away);
    localDay(key, "Bread", 0, true);
    const std::size_t pauses = pauses_.size();
    const int noticed = notices();
    const std::size_t before = completions().size();
    sync_->needSync(ESyncType::data, true);
    for (std::size_t i = 1; i <= 3; ++i) {
      ASSERT_TRUE(test::pumpUntil([&] { return pauses_.size() == pauses + i; }));
      if (i < 3) std::exchange(retry_, nullptr)();
    }
    ASSERT_TRUE(waitForCompletions(before + 3));  // the pause is set as the run ends, before its message
    EXPECT_EQ(std::vector<unsigned>(pauses_.begin() + static_cast<std::ptrdiff_t>(pauses), pauses_.end()),
              (std::vector<unsigned>{2000, 4000, 8000}));
    EXPECT_EQ(notices(), noticed + 1);
    const std::size_t runs = completions().size();

    cloud_.clearFaults();
    c.hear();
    ASSERT_TRUE(test::pumpUntil([&] { return serverContent(key) == "Bread"; })) << "the day waited for its pause";
    ASSERT_TRUE(waitForCompletions(runs + 1));
    settleRuns();
    EXPECT_TRUE(completions().back().succeeded());
    EXPECT_TRUE(completions().back().showTip) << "the new series' first try is told";
    EXPECT_EQ(pauses_.size(), pauses + 3);
    std::exchange(retry_, nullptr)();  // the pause given up ends
    settleRuns();
    EXPECT_EQ(completions().size(), runs + 1);
  }
}


// Another device's change reaches this one although the answer that would have brought it
// was lost once, with nothing to upload here: the failed run owes the kind a run, which
// comes after the pause, nothing pressed.
TEST_F(OwedSyncRunTest, ALostDownloadOrIndexAnswerIsTriedAgainAfterThePause) {
  test::Fault cut;
  cut.cutAnswer = true;  // "Could not parse HTTP response"
  test::Fault held;
  held.hold = true;  // until the client gives up
  struct Case {
    const char* name;
    const char* path;
    test::Fault fault;
    bool shortTimeout;
    ESyncType kind;
  };
  const Case cases[] = {
      {"a day download cut", "api/data/v2/download", cut, false, ESyncType::data},
      {"a day download held past the time-out", "api/data/v2/download", held, true, ESyncType::data},
      {"a day index cut", "api/sync/v2/index/data", cut, false, ESyncType::data},
      {"a note download cut", "api/note/download", cut, false, ESyncType::note},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    const bool isDay = c.kind == ESyncType::data;
    const std::string key = isDay ? dayId(80 + round) : "note-8" + std::to_string(round);
    const std::string line = "Bread " + std::to_string(round);
    const std::int64_t time = isDay ? serverDay(key, line) : serverNote(key, line);
    const auto here = [&] {
      if (isDay) return day(key) ? day(key)->it_content : std::string("<none>");
      return note(key) ? note(key)->nt_content : std::string("<none>");
    };
    BaseClient::Config config;
    if (c.shortTimeout) config.timeoutSeconds = 2;
    BaseClient::init(config);
    cloud_.fault(c.path, c.fault, 1);
    const std::size_t pauses = pauses_.size();
    const std::size_t runs = completions().size();
    sync_->onPush(isDay ? SyncPushKind::sync : SyncPushKind::note, time);  // the service's notice
    ASSERT_TRUE(waitForCompletions(runs + 1));
    ASSERT_FALSE(completions().back().succeeded());
    ASSERT_NE(here(), line);
    ASSERT_EQ(pauses_.size(), pauses + 1) << "no try after the lost answer";
    EXPECT_EQ(pauses_.back(), OwedSync::kFirstRetryMs);

    BaseClient::init(BaseClient::Config{});
    retry();
    EXPECT_TRUE(completions().back().succeeded());
    EXPECT_EQ(here(), line);
    EXPECT_EQ(pauses_.size(), pauses + 1) << "tried again after the change arrived";
  }
}

// A run whose first call gets a reply it cannot read heard nothing of the service; a
// request outside any run answered during the pause is the service heard again. The day
// still goes: at once, or at the latest when the pause ends.
TEST_F(OwedSyncRunTest, AnAnswerOutsideARunDuringThePauseKeepsTheTry) {
  ASSERT_TRUE(runSync(ESyncType::data).succeeded());  // the data server is known
  test::Fault cut;
  cut.cutAnswer = true;
  cloud_.fault("api/sync/v2/index/data", cut, 1);
  localDay(dayId(90), "Bread", 0, true);
  const std::size_t runs = completions().size();
  sync_->needSync(ESyncType::data, true);
  ASSERT_TRUE(waitForCompletions(runs + 1));
  ASSERT_FALSE(completions().back().succeeded());
  ASSERT_EQ(pauses_, std::vector<unsigned>{2000});

  settle();  // a request outside any run is answered
  if (serverContent(dayId(90)) != "Bread" && retry_) std::exchange(retry_, nullptr)();  // the pause ends
  EXPECT_TRUE(test::pumpUntil([&] { return serverContent(dayId(90)) == "Bread"; }))
      << "the day stayed here: " << serverContent(dayId(90));
  settleRuns();
  EXPECT_FALSE(day(dayId(90))->it_mtime.value_or(false));
}

// A day's try waits for its pause (its upload was cut) while notes are saved: the first
// note run goes well, which brings the day's try forward; a second note run queued
// behind it, going well or failing, ending before or after the try's turn comes, never
// puts that try off again, and neither does the pause ending in the middle.
TEST_F(OwedSyncRunTest, AnotherKindsSecondRunNeverPutsOffThePendingTry) {
  test::Fault cut;
  cut.drop = true;
  test::Fault hold;
  hold.hold = true;
  struct Case {
    const char* name;
    bool secondFails;
    bool pauseEndsInFirst;  // the pause's timer comes while the first note run waits
    bool checkAfterSecond;  // the try the first run's success set comes after the second's end
  };
  const Case cases[] = {
      {"the second note run goes well", false, false, false},
      {"the second note run fails", true, false, false},
      {"the pause ends during the first note run", false, true, false},
      {"the pause ends during the first note run, the second fails", true, true, false},
      {"the second note run goes well before the check", false, false, true},
      {"the second note run fails before the check", true, false, true},
      {"the pause ends during the first note run, the second ends before the check", false, true, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    const std::string key = dayId(100 + round);
    const std::string content = "Rye " + std::to_string(round);
    cloud_.fault("api/data/v1/upload", cut, 1);
    localDay(key, content, 0, true);
    const std::size_t pauses = pauses_.size();
    const std::size_t runs = completions().size();
    sync_->needSync(ESyncType::data, true);
    ASSERT_TRUE(test::pumpUntil([&] { return pauses_.size() == pauses + 1; }));

    // The first note run waits for its upload's answer; a second note is saved meanwhile.
    cloud_.fault("api/note/upload", hold, 1);
    localNote("note-a" + std::to_string(round), "Pears", 0, true);
    sync_->needSync(ESyncType::note, true);
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/note/upload") == 1; }));
    localNote("note-b" + std::to_string(round), "Plums", 0, true);
    sync_->needSync(ESyncType::note, true);
    if (c.pauseEndsInFirst) std::exchange(retry_, nullptr)();
    cloud_.fault("api/note/upload", c.secondFails ? cut : hold, 1);
    holdChecks_ = c.checkAfterSecond;
    cloud_.release("api/note/upload");
    if (!c.secondFails) {
      ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/note/upload") == 1; }));
      cloud_.release("api/note/upload");
    }
    if (c.checkAfterSecond) {
      ASSERT_TRUE(waitForCompletions(runs + 3));  // the day's, then both note runs
      EXPECT_EQ(completions().back().succeeded(), !c.secondFails);
      EXPECT_FALSE(heldChecks_.empty()) << "no try due after the first note run's success";
      holdChecks_ = false;
      for (auto& check : std::exchange(heldChecks_, {})) check();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return serverContent(key) == content; }))
        << "the day's try was put off; pauses: " << pauses_.size() - pauses;
    settleRuns();
    EXPECT_EQ(pauses_.size(), pauses + 1) << "a pause set while the try was due";
    if (retry_) std::exchange(retry_, nullptr)();  // a pause given up ends: nothing more
    settleRuns();
    cloud_.clearFaults();
  }
}

// The settings and the sub-account list are kept by the same rule: a fetch after the
// service's notice of a change, or the upload of a setting, whose answer was cut is tried
// again after the pause, nothing pressed.
TEST_F(OwedSyncRunTest, SettingsAndTheSubAccountListAreTriedAgainAfterThePause) {
  SyncConfigService::Hooks hooks;
  hooks.requestSubAccountList = [this](bool needSync) { subs_->requestSubAccountList(needSync); };
  config_->setHooks(std::move(hooks));
  cloud_.reply("GET", "api/users/subaccount/list", test::FakeReply::envelope(Json{{"list", Json::array()}}));
  const std::string upload = std::string("api/users/config/") + SyncConfigService::kTaskAutoDelay + "/true";
  cloud_.reply("PUT", upload, test::FakeReply::envelope());
  const auto changed = [this](const char* key, std::int64_t time) {
    const Json item{{"config_key", key}, {"timestamp", time}, {"config_value", "1"}};
    cloud_.reply("GET", "api/users/config", test::FakeReply::envelope(Json::array({item})));
    sync_->onPush(SyncPushKind::config, time);  // the service's notice
  };
  struct Case {
    const char* name;
    std::string path;
    OwedKind kind;
    std::function<void(std::int64_t time)> ask;
    std::function<bool(std::int64_t time)> done;
  };
  const Case cases[] = {
      {"the settings fetch cut", "api/users/config", OwedKind::settings,
       [&](std::int64_t time) { changed("user_info", time); },
       [](std::int64_t time) { return SyncConfigService::lastSyncConfigTs() == time; }},
      {"the sub-account list cut", "api/users/subaccount/list", OwedKind::subAccounts,
       [&](std::int64_t time) { changed("user_sub_account", time); },
       [this](std::int64_t) { return cloud_.requestCount("api/users/subaccount/list") == 2; }},
      {"a setting's upload cut", upload, OwedKind::settings, [this](std::int64_t) { config_->uploadConfig("true"); },
       [&](std::int64_t) { return cloud_.requestCount(upload) == 2 && !config_->uploading(); }},
  };
  test::Fault cut;
  cut.cutAnswer = true;
  std::int64_t time = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time += 100;
    cloud_.fault(c.path, cut, 1);
    const std::size_t pauses = pauses_.size();
    c.ask(time);
    ASSERT_TRUE(test::pumpUntil([&] { return pauses_.size() == pauses + 1; })) << "no try after the cut answer";
    EXPECT_TRUE(upload_->owes(c.kind));
    EXPECT_FALSE(c.done(time));

    std::exchange(retry_, nullptr)();  // the pause ends
    ASSERT_TRUE(test::pumpUntil([&] { return c.done(time) && !upload_->owes(c.kind); }));
    EXPECT_EQ(pauses_.size(), pauses + 1);
  }
}

// The user flips the setting while the service refuses its upload (a status, or its own
// "busy" with its envelope) and still answers the settings fetch that goes with each try:
// the upload and the fetch are one run, which fails when either does, so a refusal waits
// for a pause that grows, one try per pause, whichever of the two ends first, and a note
// saved and taken meanwhile does not bring it forward. An upload that heard nothing of the
// service (dropped, or a gateway's 503) is brought forward by that success.
TEST_F(OwedSyncRunTest, ARefusedSettingWaitsForAPauseThatGrows) {
  const std::string upload = std::string("api/users/config/") + SyncConfigService::kTaskAutoDelay + "/true";
  cloud_.reply("PUT", upload, test::FakeReply::envelope());
  cloud_.reply("GET", "api/users/config", test::FakeReply::envelope(Json::array()));
  test::Fault status400;
  status400.status = 400;
  test::Fault status500;
  status500.status = 500;
  test::Fault busy;
  busy.busy = true;
  test::Fault late = status400;
  late.hold = true;  // answered once the fetch has ended
  test::Fault lateBusy = busy;
  lateBusy.hold = true;
  test::Fault gateway503;
  gateway503.status = 503;
  test::Fault dropped;
  dropped.drop = true;
  struct Case {
    const char* name;
    test::Fault fault;
    bool oneSend;         // a dropped upload may go again at once, by the client, on another kept connection
    bool broughtForward;  // by the note's success
  };
  const Case cases[] = {
      {"refused with 400", status400, true, false},
      {"refused with 500", status500, true, false},
      {"refused after the fetch has answered", late, true, false},
      {"refused busy", busy, true, false},
      {"refused busy after the fetch has answered", lateBusy, true, false},
      {"a gateway's 503", gateway503, true, true},
      {"dropped", dropped, false, true},
  };
  int notes = 0;
  // A note is saved and taken by the service.
  const auto noteGoesWell = [&] {
    const std::string id = "note-s" + std::to_string(++notes);
    localNote(id, "Pears", 0, true);
    sync_->needSync(ESyncType::note, true);
    ASSERT_TRUE(test::pumpUntil([&] { return serverNoteContent(id) == "Pears"; }));
    settleRuns();
  };
  std::int64_t time = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.fault(upload, c.fault);
    const std::size_t pauses = pauses_.size();
    std::size_t puts = cloud_.requestCount(upload);
    std::size_t fetches = cloud_.requestCount("api/users/config");
    // Each try, one upload and one fetch: both end, the next pause is set, and nothing more
    // goes before it ends, a note's success meanwhile included.
    const auto tried = [&](std::size_t tries) {
      if (c.fault.hold) {
        ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount(upload) == 1 && !config_->syncing(); }));
        cloud_.release(upload);
      }
      ASSERT_TRUE(test::pumpUntil([&] { return pauses_.size() >= pauses + tries; })) << "no pause after the try";
      ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading() && !config_->syncing(); }));
      test::pumpPending();
      EXPECT_FALSE(config_->uploading() || config_->syncing()) << "tried again at once";
      const std::size_t sent = cloud_.requestCount(upload) - puts;
      EXPECT_GE(sent, 1u);
      if (c.oneSend) EXPECT_EQ(sent, 1u);
      puts += sent;
      EXPECT_EQ(cloud_.requestCount("api/users/config") - fetches, 1u);
      fetches = cloud_.requestCount("api/users/config");
      EXPECT_EQ(pauses_.size(), pauses + tries);
      EXPECT_TRUE(upload_->owes(OwedKind::settings));
      if (c.broughtForward) return;
      noteGoesWell();
      test::pumpPending();
      EXPECT_EQ(cloud_.requestCount(upload), puts) << "the refused setting went again at once";
      EXPECT_EQ(pauses_.size(), pauses + tries);
    };
    time += 100;
    sync_->onPush(SyncPushKind::config, time);  // the fetch is on its way as the user flips the switch
    config_->uploadConfig("true");
    tried(1);
    ASSERT_FALSE(HasFatalFailure());
    if (c.broughtForward) {
      noteGoesWell();
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount(upload) > puts; })) << "it waited for its pause";
      tried(2);  // failed again: the series' next pause
      EXPECT_EQ(pauses_.back(), 4000u);
    } else {
      for (std::size_t i = 2; i <= 4; ++i) {
        std::exchange(retry_, nullptr)();  // the pause ends
        tried(i);
        ASSERT_FALSE(HasFatalFailure());
      }
      EXPECT_EQ(std::vector<unsigned>(pauses_.begin() + static_cast<std::ptrdiff_t>(pauses), pauses_.end()),
                (std::vector<unsigned>{2000, 4000, 8000, 16000}));
    }

    const std::size_t tries = pauses_.size() - pauses;
    cloud_.clearFaults();
    std::exchange(retry_, nullptr)();
    ASSERT_TRUE(test::pumpUntil([&] { return !upload_->owes(OwedKind::settings); }));
    EXPECT_EQ(pauses_.size(), pauses + tries);
  }
}

// A note upload or a day index the service refuses (a status, or its own "busy" with its
// envelope) waits for a pause that grows while the other kind is saved and its runs go well:
// the service answered, and taking days says nothing of notes. One whose answer was cut or
// lost, or that a gateway answered 503 for a service it could not reach, heard nothing of
// the service: the other kind's success brings it forward.
TEST_F(OwedSyncRunTest, ARefusedUploadIsNotBroughtForwardByAnotherKindsSuccess) {
  test::Fault status400;
  status400.status = 400;
  test::Fault status500;
  status500.status = 500;
  test::Fault busy;
  busy.busy = true;
  test::Fault gateway503;
  gateway503.status = 503;
  test::Fault cut;
  cut.cutAnswer = true;
  test::Fault lost;
  lost.drop = true;
  lost.applyBeforeDrop = true;
  struct Case {
    const char* name;
    test::Fault fault;
    bool broughtForward;
  };
  const Case cases[] = {
      {"refused with 400", status400, false},
      {"refused with 500", status500, false},
      {"refused busy", busy, false},
      {"a gateway's 503", gateway503, true},
      {"its answer cut", cut, true},
      {"its answer lost", lost, true},
  };
  struct Refused {
    const char* name;
    const char* path;
    ESyncType kind;  // the other of days and notes goes well
  };
  const Refused refusals[] = {
      {"a note upload", "api/note/upload", ESyncType::note},
      {"a day index", "api/sync/v2/index/data", ESyncType::data},
  };
  int round = 0;
  for (const Refused& r : refusals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ", " + c.name);
      ++round;
      const bool isNote = r.kind == ESyncType::note;
      const ESyncType other = isNote ? ESyncType::data : ESyncType::note;
      const OwedKind owedKind = isNote ? OwedKind::note : OwedKind::data;
      const std::string key = isNote ? "note-r" + std::to_string(round) : dayId(400 + round);
      const auto save = [this](ESyncType kind, const std::string& id) {
        kind == ESyncType::note ? (void)localNote(id, "Pears", 0, true) : (void)localDay(id, "Pears", 0, true);
      };
      const auto stored = [&] { return isNote ? serverNoteContent(key) : serverContent(key); };
      // A refusal is refused again once its pause ends, to show the pause grows.
      cloud_.fault(r.path, c.fault, c.broughtForward ? 1 : 2);
      save(r.kind, key);
      const std::size_t pauses = pauses_.size();
      const std::size_t sent = cloud_.requestCount(r.path);
      const std::size_t runs = completions().size();
      sync_->needSync(r.kind, true);
      ASSERT_TRUE(waitForCompletions(runs + 1));
      settleRuns();
      // A day index that heard nothing may be tried again already: the request settling
      // sends is the service heard again.
      ASSERT_FALSE(completions()[runs].succeeded());
      ASSERT_EQ(pauses_.size(), pauses + 1) << "tried again at once";

      // The other kind is saved, three times, and each of its runs goes well.
      int saved = 0;
      const auto othersGoWell = [&] {
        for (int i = 0; i < 3; ++i) {
          const std::string id = isNote ? dayId(200 + round * 10 + saved) : "note-o" + std::to_string(round * 10 + saved);
          ++saved;
          save(other, id);
          sync_->needSync(other, true);
          ASSERT_TRUE(test::pumpUntil([&] { return (isNote ? serverContent(id) : serverNoteContent(id)) == "Pears"; }));
          settleRuns();
          if (c.broughtForward) return;
        }
      };
      othersGoWell();
      ASSERT_FALSE(HasFatalFailure());
      if (c.broughtForward) {
        ASSERT_TRUE(test::pumpUntil([&] { return !upload_->owes(owedKind); })) << "it waited for its pause";
        settleRuns();
        EXPECT_EQ(stored(), "Pears");
        EXPECT_EQ(pauses_.size(), pauses + 1);
        std::exchange(retry_, nullptr)();  // the pause given up ends: nothing more
        settleRuns();
        continue;
      }
      EXPECT_EQ(cloud_.requestCount(r.path), sent + 1) << "the refused try went again at once";
      EXPECT_TRUE(upload_->owes(owedKind));
      EXPECT_EQ(pauses_.size(), pauses + 1);
      retry();  // the pause ends: refused again, the next pause is longer
      EXPECT_EQ(cloud_.requestCount(r.path), sent + 2);
      othersGoWell();
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_EQ(cloud_.requestCount(r.path), sent + 2) << "the refused try went again at once";
      EXPECT_EQ(std::vector<unsigned>(pauses_.begin() + static_cast<std::ptrdiff_t>(pauses), pauses_.end()),
                (std::vector<unsigned>{2000, 4000}));
      retry();  // the pause ends: it goes
      EXPECT_EQ(cloud_.requestCount(r.path), sent + 3);
      EXPECT_FALSE(upload_->owes(owedKind));
      EXPECT_EQ(stored(), "Pears");
    }
  }
}

}  // namespace
}  // namespace moravin
