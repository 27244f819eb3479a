// The coordinator against the fake peer with stub engines: one start and exactly one
// end per run, the first failure as the run's outcome, joined and merged requests,
// runs that belong to their account and mode, pushes and their answer, the sign-in and
// sign-out reset.
#include "services/sync/sync_coordinator.h"

#include <gtest/gtest.h>

#include "fakes/fake_network_monitor.h"
#include "services/connect/connect_service.h"
#include "services/ws/ws_event.h"
#include "services/ws/ws_service.h"
#include "sync_fixture.h"

namespace moravin {
namespace {

using test::StubEngine;
using Json = nlohmann::ordered_json;
using DataStub = StubEngine<SyncIndex::DataIndexResp>;

// Drives the coordinator from needSync through the server number and the index request to one
// engine per kind, with the cloud faked and the engines replaced by stubs. A stub with autoResult
// set ends by itself; with it empty the stub stays open until finish(), which lets a test act in
// the middle of a run. Start and completion messages gather in events_, which starts() and
// completions() read, and they add up over a test unless it clears them. Much of the work comes on
// later turns of the loop, so tests pump until a condition holds, then settle() before claiming
// that nothing more happens.
class SyncCoordinatorTest : public test::SyncFixture {};

TEST_F(SyncCoordinatorTest, OneRunFromRequestToItsLastMessage) {
  signIn("sid=ann");
  // Each put moves the peer's clock by one, so after these two the index carries timestamp 2.
  peer_->putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}, {"sContent", "a"}});
  peer_->putNote("ann", {{"c_id", "note_1"}, {"title", "t"}});
  // ok() takes the downloaded count, then the uploaded count; over the three kinds that gives 1 +
  // 0 + 1 = 2 and 2 + 1 + 0 = 3 in the combined result.
  data_.autoResult = DataStub::ok(1, 2);
  event_.autoResult = DataStub::ok(0, 1);
  note_.autoResult = std::nullopt;  // the notes finish last

  sync_->needSync(ESyncType::dataEventNote, true);
  ASSERT_TRUE(test::pumpUntil([&] { return note_.starts == 1; }));
  EXPECT_EQ(sync_->srvno(), 2);
  EXPECT_TRUE(sync_->isSyncing());
  // Kinds that have ended drop out of the type under sync, so only the notes remain here.
  EXPECT_EQ(sync_->syncingType(), ESyncType::note);
  note_.finish(DataStub::ok(1, 0));
  ASSERT_TRUE(waitForCompletions(1));

  // The server number was fetched once from the location's data host, the index asked
  // for every kind with the stored timestamps (0 after sign-in).
  EXPECT_EQ(cloud_.requestCount("api/sync/server/info"), 1u);
  EXPECT_EQ(indexPaths(), std::vector<std::string>{"data,event,note"});
  const auto index = cloud_.requestsTo("api/sync/v2/index/data,event,note");
  EXPECT_EQ(index[0].json(), (Json{{"data_timestamp", 0}, {"event_timestamp", 0}, {"note_timestamp", 0}}));
  EXPECT_EQ(index[0].header("cookie"), "sid=ann");
  // Each engine got the top-level timestamp and its own rows.
  EXPECT_EQ(data_.lastTimestamp, 2);
  ASSERT_EQ(data_.lastPart->list.size(), 1u);
  EXPECT_EQ(data_.lastPart->list[0].cd_unique_id, "zqcal_mdays_20240102");
  // The events engine is started although its part has no rows; its stub still reports one upload.
  EXPECT_TRUE(event_.lastPart->list.empty());
  EXPECT_EQ(note_.lastPart->list.size(), 1u);

  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].state, SyncEventState::syncStart);
  EXPECT_FALSE(events_[0].result.has_value());
  const SyncResult done = completions()[0];
  EXPECT_TRUE(done.showTip);
  EXPECT_EQ(done.error, ESyncError::success);
  EXPECT_EQ(done.downloadCount(), 2);
  EXPECT_EQ(done.uploadCount(), 3);
  EXPECT_FALSE(sync_->isSyncing());
  EXPECT_EQ(reviews_, 1);
  // Both kinds store the timestamp of the index, 2, and not the clock value 1 at which the day
  // item was put.
  EXPECT_EQ(stored("last_sync_data_timestamp"), 2);
  EXPECT_EQ(stored("last_sync_note_timestamp"), 2);
}

TEST_F(SyncCoordinatorTest, TheRunsOutcomeIsItsFirstFailureWhicheverKindEndsLast) {
  signIn("sid=ann");
  calendarConfig_->cellTaskAutoDelay(true);
  struct Case {
    const char* name;
    // Handed to the stubs in this order, so the first failure from left to right is the expected
    // outcome.
    SyncResult data, event, note;
    ESyncError outcome;
    bool taskDelay;  // the day-item part succeeded
  };
  // In the third case the events end with downloadCountDiff and the notes later with
  // uploadCountDiff; the outcome stays downloadCountDiff. The last case hands in a SyncResult
  // whose error was never set, and that counts as serverError.
  const Case cases[] = {
      {"all succeed", DataStub::ok(1, 0), DataStub::ok(0, 0), DataStub::ok(0, 1), ESyncError::success, true},
      {"day items fail first, the others later", DataStub::failed(ESyncError::serverError), DataStub::ok(0, 0),
       DataStub::ok(0, 0), ESyncError::serverError, false},
      {"events fail, day items fine", DataStub::ok(1, 0), DataStub::failed(ESyncError::downloadCountDiff),
       DataStub::failed(ESyncError::uploadCountDiff), ESyncError::downloadCountDiff, true},
      {"an unset outcome is no success", DataStub::ok(0, 0), DataStub::ok(0, 0), SyncResult{},
       ESyncError::serverError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    taskDelays_ = 0;
    data_.autoResult = std::nullopt;
    event_.autoResult = std::nullopt;
    note_.autoResult = std::nullopt;
    const int before = note_.starts;
    sync_->needSync(ESyncType::dataEventNote, true);
    // The notes engine starts last; once it has, all three parts are open and can be finished in a
    // chosen order.
    ASSERT_TRUE(test::pumpUntil([&] { return note_.starts == before + 1; }));
    data_.finish(c.data);  // the day items complete first, the notes last
    event_.finish(c.event);
    note_.finish(c.note);
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(completions()[0].error, c.outcome);
    EXPECT_EQ(completions().size(), 1u);
    // The task delay follows the day items alone: in the third case it happens although the run as
    // a whole failed.
    EXPECT_EQ(taskDelays_, c.taskDelay ? 1 : 0);
  }
}

TEST_F(SyncCoordinatorTest, AFailedIndexOrServerNumberEndsTheRunOnceWithAServerError) {
  signIn("sid=ann");
  // Values other than 0, so that a reset would show as well as a write made by a failed run.
  store("last_sync_data_timestamp", 5);
  store("last_sync_note_timestamp", 6);
  struct Case {
    std::string name;
    const char* path;
    test::Fault fault;
    bool shortTimeout;
  };
  std::vector<Case> cases;
  // Each transport fault is tried at both steps, since a failed server number ends the run before
  // there is an index request at all.
  for (const char* path : {"api/sync/v2/index/data,note", "api/sync/server/info"}) {
    for (const test::TransportFault& f : test::transportFaults()) {
      cases.push_back({std::string(path) + ": " + f.name, path, f.fault, f.shortTimeout});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseClient::Config config;
    config.timeoutSeconds = c.shortTimeout ? 1 : 15;
    BaseClient::init(config);
    sync_->cancelForAccountChange();  // forget the server number: it is fetched anew
    // Cleared after the cancel, so the counts below start from this case's own request.
    events_.clear();
    cloud_.clearFaults();
    cloud_.fault(c.path, c.fault);
    const int dataStarts = data_.starts;

    sync_->needSync(ESyncType::dataNote, true);
    ASSERT_TRUE(waitForCompletions(1));
    // A second completion could come late, so the count is checked again after settling.
    settle();
    ASSERT_EQ(completions().size(), 1u);
    EXPECT_EQ(starts(), 1u);
    const SyncResult r = completions()[0];
    EXPECT_EQ(r.error, ESyncError::serverError);
    EXPECT_EQ(r.downloadCount(), 0);
    EXPECT_EQ(r.uploadCount(), 0);
    EXPECT_TRUE(r.showTip);
    EXPECT_EQ(data_.starts, dataStarts);
    EXPECT_FALSE(sync_->isSyncing());
    EXPECT_FALSE(sync_->gettingServerInfo());
    EXPECT_EQ(stored("last_sync_data_timestamp"), 5);
    EXPECT_EQ(stored("last_sync_note_timestamp"), 6);
  }
}

TEST_F(SyncCoordinatorTest, AnUnreadableKindFailsAloneAndTheOthersRun) {
  signIn("sid=ann");
  // The day items are well formed though empty, while the event row has a number where e_cid is
  // text, so only the event part cannot be read.
  cloud_.on("POST", "api/sync/v2/index/data,event", [](const test::FakeRequest&) {
    return test::FakeReply::envelope(Json{{"timestamp", 9}, {"data", {{"list", Json::array()}}},
                                          {"event", {{"list", Json::array({Json{{"e_cid", 3}}})}}}});
  });
  sync_->needSync(ESyncType::dataEvent);
  ASSERT_TRUE(waitForCompletions(1));
  EXPECT_EQ(data_.starts, 1);
  EXPECT_EQ(event_.starts, 0);
  EXPECT_EQ(completions()[0].error, ESyncError::serverError);  // never "nothing changed"
  // 9 is stored for the kind that ran; the events stay at 0, so a later sync asks for them from 0
  // again.
  EXPECT_EQ(stored("last_sync_data_timestamp"), 9);
  EXPECT_EQ(stored("last_sync_event_timestamp"), 0);
}

TEST_F(SyncCoordinatorTest, RequestsWithNothingToSyncOrNobodySignedIn) {
  // Nobody signed in: nothing is asked, nothing announced.
  sync_->needSync(ESyncType::data, true);
  // There is no condition to wait for when nothing is meant to happen, so the loop is given time
  // before the counts are read.
  settle();
  EXPECT_EQ(cloud_.requestCount("api/sync/server/info"), 0u);
  EXPECT_TRUE(events_.empty());

  // Empty before the server number is known: it is fetched, no run follows, no message.
  signIn("sid=ann");
  sync_->needSync(ESyncType::empty, true);
  // No message marks the end of this fetch, so the number itself is the signal.
  ASSERT_TRUE(test::pumpUntil([&] { return sync_->srvno() == 2; }));
  settle();
  EXPECT_TRUE(indexPaths().empty());
  EXPECT_TRUE(events_.empty());

  // Empty with the number known: nothing at all.
  sync_->needSync(ESyncType::empty, true);
  settle();
  EXPECT_EQ(cloud_.requestCount("api/sync/server/info"), 1u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(SyncCoordinatorTest, RequestsDuringTheNumberFetchJoinTheRunAboutToStart) {
  signIn("sid=ann");
  test::Fault hold;
  hold.hold = true;
  // Held until release(), which gives the requests below a fetch to join.
  cloud_.fault("api/sync/server/info", hold, 1);
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/sync/server/info") == 1; }));
  ASSERT_TRUE(test::pumpUntil([&] { return starts() == 1; }));  // the spinner turns from the first request
  // Brings another kind and a tip: the run takes the union of the kinds, data and note, and shows
  // the tip as soon as one request asks for it.
  sync_->needSync(ESyncType::note, true);
  sync_->needSync(ESyncType::data, false);
  cloud_.release("api/sync/server/info");
  ASSERT_TRUE(waitForCompletions(1));
  settle();

  EXPECT_EQ(cloud_.requestCount("api/sync/server/info"), 1u);
  EXPECT_EQ(indexPaths(), std::vector<std::string>{"data,note"});
  EXPECT_EQ(starts(), 1u);
  ASSERT_EQ(completions().size(), 1u);
  EXPECT_TRUE(completions()[0].showTip);
}

TEST_F(SyncCoordinatorTest, RequestsDuringARunMergeIntoOneThatStartsWhenItEnds) {
  signIn("sid=ann");
  data_.autoResult = std::nullopt;
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(test::pumpUntil([&] { return data_.starts == 1; }));

  sync_->needSync(ESyncType::event, false);
  sync_->needSync(ESyncType::data, true);
  // The put takes the clock to 1, above the stored note timestamp 0, so the timestamp check adds
  // the notes when the pending run starts. With the events and day items asked for above, its
  // index path becomes data,event,note.
  peer_->putNote("ann", {{"c_id", "note_1"}});
  EXPECT_FALSE(sync_->needSyncByTs(0, 0, peer_->clock("ann")));  // compared when it starts
  EXPECT_TRUE(sync_->hasPending());

  // Set before finish(), because the merged run starts the same stub again and has to end by
  // itself.
  data_.autoResult = DataStub::ok(0, 0);
  data_.finish(DataStub::ok(0, 0));
  ASSERT_TRUE(waitForCompletions(2));
  settle();
  EXPECT_EQ(indexPaths(), (std::vector<std::string>{"data", "data,event,note"}));
  ASSERT_EQ(completions().size(), 2u);
  // Each run keeps its own tip: the one asked for during the first run shows only on the second.
  EXPECT_FALSE(completions()[0].showTip);
  EXPECT_TRUE(completions()[1].showTip);
  EXPECT_EQ(starts(), 2u);
  EXPECT_FALSE(sync_->hasPending());
}

TEST_F(SyncCoordinatorTest, ACompletionOfAnEndedRunIsIgnored) {
  signIn("sid=ann");
  data_.autoResult = std::nullopt;
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(test::pumpUntil([&] { return data_.starts == 1; }));
  data_.finish(DataStub::ok(1, 0));
  ASSERT_TRUE(waitForCompletions(1));

  // A second completion of the same part, and one of another kind, change nothing.
  sync_->onSyncComplete(ESyncType::data, DataStub::failed(ESyncError::serverError), data_.run());
  sync_->onSyncComplete(ESyncType::note, DataStub::ok(4, 4), data_.run());
  settle();
  EXPECT_EQ(completions().size(), 1u);
  // Had the late completions counted, the error would be serverError or the downloads would be 1 +
  // 4 = 5.
  EXPECT_EQ(sync_->syncResult().error, ESyncError::success);
  EXPECT_EQ(sync_->syncResult().downloadCount(), 1);
}

// A reply held until after the account or mode changed must write nothing, and the
// run must end once, without a tip.
// The index is read off the UI thread and each engine starts on a later turn: a sign-out
// between two starts must leave the remaining engines unstarted.
TEST_F(SyncCoordinatorTest, EnginesStartOnTurnsOfTheirOwnAndNoneAfterASignOut) {
  signIn("sid=ann");
  peer_->putEvent("ann", {{"e_cid", "ev_1"}});
  // Left open so that the run is still under way at the sign-out.
  data_.autoResult = std::nullopt;
  sync_->needSync(ESyncType::dataEventNote, true);
  ASSERT_TRUE(test::pumpUntil([&] { return data_.starts == 1; }));
  EXPECT_EQ(event_.starts, 0) << "the next engine waits for a turn of its own";

  auth_->logout();
  ASSERT_TRUE(waitForCompletions(1));
  settle();
  EXPECT_EQ(event_.starts, 0);
  EXPECT_EQ(note_.starts, 0);
  // The sign-out ends the run by itself; the day-item stub is never finished.
  EXPECT_EQ(completions().size(), 1u);
  EXPECT_EQ(stored("last_sync_event_timestamp"), 0);
}

TEST_F(SyncCoordinatorTest, AHeldReplyReleasedAfterAnAccountOrModeChangeWritesNothing) {
  struct Case {
    const char* name;
    const char* heldPath;
    std::function<void()> change;
    std::int64_t dataTsAfter;  // what the change itself leaves stored
  };
  // Signing out and switching the mode reset the stored timestamp to 0. Signing in as another
  // account straight over the first leaves the 1 in place, so there the check is that the late
  // index did not replace it.
  const Case cases[] = {
      {"index, sign-out", "api/sync/v2/index/data", [this] { auth_->logout(); }, 0},
      {"index, another account signs in", "api/sync/v2/index/data", [this] { signIn("sid=bob"); }, 1},
      {"index, mode switch", "api/sync/v2/index/data", [this] { subs_->setShowPrivateAccount(true, 0); }, 0},
      {"server number, sign-out", "api/sync/server/info", [this] { auth_->logout(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode-switch case sets this flag, so it is put back before each case.
    SharedPref::box().write(SubAccountService::kShowPrivateAccount, false);
    signIn("sid=ann");
    // Forgets the server number too, without which the last case would have no number fetch to
    // hold.
    sync_->cancelForAccountChange();
    test::pumpPending();
    events_.clear();
    peer_->putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}});
    store("last_sync_data_timestamp", 1);
    test::Fault hold;
    hold.hold = true;
    cloud_.fault(c.heldPath, hold, 1);

    sync_->needSync(ESyncType::data, true);
    // The request has to have reached the peer before the change, or its reply would not be a late
    // one.
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount(c.heldPath) == 1; }));
    const int dataStarts = data_.starts;
    c.change();
    cloud_.release(c.heldPath);
    ASSERT_TRUE(waitForCompletions(1));
    settle();

    EXPECT_EQ(data_.starts, dataStarts) << "no engine got the late index";
    EXPECT_EQ(stored("last_sync_data_timestamp"), c.dataTsAfter);
    ASSERT_EQ(completions().size(), 1u);
    // The request asked for a tip, but a run ended by such a change completes without one.
    EXPECT_FALSE(completions()[0].showTip);
    EXPECT_FALSE(sync_->isSyncing());
  }
}

TEST_F(SyncCoordinatorTest, AResetDuringARunSurvivesTheRunsTimestampWrites) {
  signIn("sid=ann");
  peer_->putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}});
  data_.autoResult = std::nullopt;
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(test::pumpUntil([&] { return data_.starts == 1; }));

  store("last_sync_data_timestamp", 0);  // a resyncing list refresh
  // Without this the run on its way could write its own timestamp, 1, over the reset.
  sync_->voidTimestampWrites();
  // Asked for after the voiding, so the writes of this later run count again and the stored value
  // ends at 1.
  sync_->needSync(ESyncType::dataEventNote, false);
  data_.autoResult = DataStub::ok(0, 0);
  data_.finish(DataStub::ok(0, 0));
  // Read before any pumping, so the run that follows has had no chance to store its own timestamp
  // yet.
  EXPECT_EQ(stored("last_sync_data_timestamp"), 0);
  ASSERT_TRUE(waitForCompletions(2));  // the full sync asked for afterwards runs
  EXPECT_EQ(stored("last_sync_data_timestamp"), 1);
}

TEST_F(SyncCoordinatorTest, AResyncingListRefreshIsNotUndoneByTheRunOnItsWay) {
  // A longer sub-account list resets the stored timestamps and asks for a full sync while
  // a run is on its way: neither its index reply still to come nor a kind whose turn is
  // still to come may keep its timestamp over the reset, so the full sync asks from 0.
  signIn("sid=ann");
  peer_->putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}});
  const std::string indexPath = "api/sync/v2/index/data,event,note";
  struct Case {
    const char* name;
    bool holdIndex;  // else: on the day items' turn, before the events' and notes'
  };
  const Case cases[] = {{"the index reply on its way", true}, {"between the kinds' turns", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to one entry, so that the two-entry list applied later is a longer one in both cases.
    subs_->applySubAccountList(nlohmann::json::parse(R"([{"id":0}])"));
    for (const char* key : {"last_sync_data_timestamp", "last_sync_event_timestamp", "last_sync_note_timestamp"}) {
      store(key, 1);
    }
    cloud_.clearRequests();
    const std::size_t before = completions().size();
    // The onStart hook fires again when the full sync starts the day items; the flag lets the
    // longer list be applied only once.
    bool refreshed = false;
    const auto refresh = [&] {
      if (refreshed) return;
      refreshed = true;
      subs_->applySubAccountList(nlohmann::json::parse(R"([{"id":0},{"id":5}])"), /*needSync=*/true);
    };
    if (c.holdIndex) {
      test::Fault hold;
      hold.hold = true;
      cloud_.fault(indexPath, hold, 1);
    } else {
      // Runs inside the day items' start, so the events and notes still have their turns ahead
      // when the timestamps are reset.
      data_.onStart = refresh;
    }

    sync_->needSync(ESyncType::dataEventNote, false);
    if (c.holdIndex) {
      ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount(indexPath) == 1; }));
      refresh();
      cloud_.release(indexPath);
    }
    ASSERT_TRUE(waitForCompletions(before + 2)) << "the run, then the full sync asked for during it";
    // The hook refers to locals of this pass and must not outlive them.
    data_.onStart = nullptr;

    ASSERT_TRUE(refreshed);
    const auto index = cloud_.requestsTo(indexPath);
    ASSERT_EQ(index.size(), 2u);
    // The first request asks from the stored 1 for each kind, the second from 0. A 1 in the second
    // would mean that the earlier run had written over the reset.
    EXPECT_EQ(index[0].json(), (Json{{"data_timestamp", 1}, {"event_timestamp", 1}, {"note_timestamp", 1}}));
    EXPECT_EQ(index[1].json(), (Json{{"data_timestamp", 0}, {"event_timestamp", 0}, {"note_timestamp", 0}}));
  }
}

TEST_F(SyncCoordinatorTest, ARequestMadeDuringARunEndedByARenewedCookieRunsAfterIt) {
  signIn("sid=ann");
  // Both cookies lead to the same user at the peer, so only the cookie differs between the two
  // runs.
  peer_->addAccount("sid=ann-renewed", "ann");
  data_.autoResult = std::nullopt;
  sync_->needSync(ESyncType::data, true);
  ASSERT_TRUE(test::pumpUntil([&] { return data_.starts == 1; }));
  sync_->needSync(ESyncType::note, true);  // waits for the run
  signIn("sid=ann-renewed");               // the same user with a new cookie
  // Reported as a success, yet it belongs to the run of the old cookie and does not turn that
  // run's outcome into one.
  data_.finish(DataStub::ok(1, 0));

  ASSERT_TRUE(waitForCompletions(2));
  EXPECT_EQ(completions()[0].error, ESyncError::serverError) << "the run of the old cookie counts for nothing";
  EXPECT_EQ(completions()[1].error, ESyncError::success);
  EXPECT_EQ(note_.starts, 1);
  // The waiting note request is kept over the change of cookie; its index names the notes alone,
  // so the day items of the ended run are not asked for again.
  const auto index = cloud_.requestsTo("api/sync/v2/index/note");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].header("cookie"), "sid=ann-renewed");
}

TEST_F(SyncCoordinatorTest, DeletingASubAccountSyncsTheEventsWithTheTip) {
  signIn("sid=ann");
  cloud_.reply("DELETE", "api/users/subaccount/delete/4", test::FakeReply::envelope());
  subs_->deleteSubAccount(4, nullptr);
  ASSERT_TRUE(waitForCompletions(1));
  EXPECT_EQ(event_.starts, 1);
  EXPECT_EQ(data_.starts + note_.starts, 0);
  EXPECT_TRUE(completions()[0].showTip);
}

TEST_F(SyncCoordinatorTest, PushesStartWhatIsNewerAndAreAnsweredWithTheStoredTimestamps) {
  signIn("sid=ann");
  calendarConfig_->cellTaskAutoDelay(true);
  store("last_sync_data_timestamp", 10);
  store("last_sync_event_timestamp", 20);
  store("last_sync_note_timestamp", 30);
  store("last_sync_subs_timestamp", 40);
  store("last_sync_config_timestamp", 50);
  struct Case {
    const char* name;
    SyncPushKind kind;
    std::int64_t ts;
    std::vector<std::string> index;  // index requests it starts
    int taskDelays;
    std::size_t configRequests;
    Json answer;
  };
  // The cases run in order on shared timestamps: the subs push stores 41, and the answers after it
  // carry 41. For events, notes and configuration only a push above the stored value starts a
  // request, so event 21 against 20 asks for an index while note 29 against 30 does not. Sync 10
  // against 10 starts no run but still brings one task delay.
  const Case cases[] = {
      {"sync equal: no run, task delay", SyncPushKind::sync, 10, {}, 1, 0,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 40}, {"config", 50}}},
      {"event newer", SyncPushKind::event, 21, {"event"}, 0, 0,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 40}, {"config", 50}}},
      {"note older", SyncPushKind::note, 29, {}, 0, 0,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 40}, {"config", 50}}},
      {"subs stored and echoed", SyncPushKind::subs, 41, {}, 0, 0,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 41}, {"config", 50}}},
      {"config not higher", SyncPushKind::config, 50, {}, 0, 0,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 41}, {"config", 50}}},
      {"config higher", SyncPushKind::config, 51, {}, 0, 1,
       Json{{"sync", 10}, {"event", 20}, {"note", 30}, {"subs", 41}, {"config", 50}}},
  };
  event_.autoResult = std::nullopt;  // the stored event timestamp must not move here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.clearRequests();
    sent_.clear();
    taskDelays_ = 0;
    sync_->onPush(c.kind, c.ts);
    // There is no pumping before this check: the answer is given inside onPush, before any reply
    // is in, which is why event 21 is answered with 20 and config 51 with 50.
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], (Json{{"command", "cdataresponse"}, {"data", c.answer}}));
    // For cases that expect no request this holds at once; settle() then gives an unexpected one
    // time to show.
    ASSERT_TRUE(test::pumpUntil([&] {
      return indexPaths().size() >= c.index.size() && cloud_.requestCount("api/users/config") >= c.configRequests;
    }));
    settle();
    EXPECT_EQ(indexPaths(), c.index);
    EXPECT_EQ(taskDelays_, c.taskDelays);
    EXPECT_EQ(cloud_.requestCount("api/users/config"), c.configRequests);
    // The event case leaves its run open. It is closed as a failure, so the next case starts with
    // no run under way and the events still at 20.
    if (sync_->isSyncing()) {
      event_.finish(DataStub::failed(ESyncError::serverError));
      ASSERT_TRUE(test::pumpUntil([&] { return !sync_->isSyncing(); }));
    }
  }
}

TEST_F(SyncCoordinatorTest, SocketMessagesReachThePushHandling) {
  signIn("sid=ann");
  store("last_sync_subs_timestamp", 3);
  bus_.fire(WsEvent{WsEventState::subs, 9, ""});
  bus_.fire(WsEvent{WsEventState::note, "12", ""});  // no integer: ignored, not answered
  bus_.fire(WsEvent{WsEventState::groupinfo, "other", ""});
  bus_.fire(WsEvent{WsEventState::note, 12, ""});
  ASSERT_TRUE(test::pumpUntil([&] { return sent_.size() == 2; }));
  ASSERT_TRUE(waitForCompletions(1));
  // The pushed 9 is stored before the answer is built, so the answer already carries it.
  EXPECT_EQ(sent_[0]["data"]["subs"], 9);
  EXPECT_EQ(stored("last_sync_subs_timestamp"), 9);
  // 12 is above the 0 stored for the notes, so this push starts a run of the notes alone.
  EXPECT_EQ(indexPaths(), std::vector<std::string>{"note"});
  settle();
  EXPECT_EQ(sent_.size(), 2u);
}

// The real socket between the fake cloud and the coordinator: pushes that arrive while a
// run is under way are each handled once, in order, and each answered over the socket.
TEST_F(SyncCoordinatorTest, PushesDuringARunArriveOnceEachInOrderAndAreAnswered) {
  test::FakeNetworkMonitor network;
  network.setState(true, G_NETWORK_CONNECTIVITY_FULL);
  Registry::instance().put(std::make_unique<ConnectService>(network.monitor()), true);
  // Built by hand so that notificationHost can point at the fake cloud, where the socket is to
  // connect.
  Account account;
  account.loginType = 1;
  account.uMid = "mid-1";
  account.cookie = "sid=ann";
  account.notificationHost = cloud_.baseUrl();
  auth_->setCurrentAccount(account);
  WsService::Options options;
  options.reconnectDelayMs = 10;
  auto& ws = Registry::instance().put(std::make_unique<WsService>(bus_, options), true);
  SyncCoordinator::Hooks hooks;
  // Answers leave over the real socket here, so they are read from the cloud's wsFrames() and not
  // from sent_.
  hooks.sendMessage = [&ws](const std::string& text) { ws.sendMessage(text); };
  sync_->setHooks(std::move(hooks));
  std::vector<std::string> pushes;
  Subscription heard = bus_.on<WsEvent>([&](const WsEvent& e) {
    if (e.state != WsEventState::connect) pushes.push_back(std::string(wsEventStateName(e.state)) + ":" + e.data.dump());
  });
  ws.openWs();
  ASSERT_TRUE(test::pumpUntil([&] { return ws.connectStatus() == WsConnectStatus::connected; }));

  event_.autoResult = std::nullopt;  // the run stays open until finish()
  sync_->needSync(ESyncType::event, false);
  ASSERT_TRUE(test::pumpUntil([&] { return event_.starts == 1; }));
  // Timestamps travel as text in the frames and reach the bus as integers: dump() then gives
  // subs:5, where text would keep its quotes.
  for (const char* frame : {R"({"subs":"5"})", R"({"subs":"6"})", R"({"event":"99"})", R"({"subs":"7"})"}) {
    ASSERT_EQ(cloud_.wsSend(frame), 1u);
  }
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsFrames().size() >= 4; }));
  settle();
  EXPECT_EQ(pushes, (std::vector<std::string>{"subs:5", "subs:6", "event:99", "subs:7"}));
  std::vector<std::int64_t> answeredSubs;
  for (const std::string& frame : cloud_.wsFrames()) {
    const Json answer = Json::parse(frame);
    EXPECT_EQ(answer["command"], "cdataresponse");
    answeredSubs.push_back(answer["data"]["subs"].get<std::int64_t>());
  }
  // The third answer is for the event push, which leaves subs at 6.
  EXPECT_EQ(answeredSubs, (std::vector<std::int64_t>{5, 6, 6, 7})) << "one answer a push, in order";
  EXPECT_TRUE(sync_->isSyncing());
  EXPECT_EQ(event_.starts, 1) << "the newer events wait for the run under way";

  // Set before finish(), since the waiting run for event 99 starts the stub a second time.
  event_.autoResult = DataStub::ok(0, 0);
  event_.finish(DataStub::ok(0, 0));
  ASSERT_TRUE(waitForCompletions(2)) << "the pushed events run once the first run ended";
  EXPECT_EQ(event_.starts, 2);
  EXPECT_EQ(cloud_.wsFrames().size(), 4u);
}

TEST_F(SyncCoordinatorTest, SignOutResetsEverySyncTimestampAndTheServerNumber) {
  signIn("sid=ann");
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(waitForCompletions(1));
  ASSERT_EQ(sync_->srvno(), 2);
  for (const char* key : {"last_sync_data_timestamp", "last_sync_event_timestamp", "last_sync_note_timestamp",
                          "last_sync_subs_timestamp", "last_sync_config_timestamp"}) {
    store(key, 77);
  }
  SyncConfigService::setLastConfigKeyTs("user_info", 5);
  SyncConfigService::setLastConfigKeyTs("user_avatar", 5);

  auth_->logout();
  // The reset follows the sign-out on a later turn, so the test waits for the number and a
  // timestamp to change.
  ASSERT_TRUE(test::pumpUntil([&] { return sync_->srvno() == -1 && stored("last_sync_config_timestamp") == 0; }));
  for (const char* key : {"last_sync_data_timestamp", "last_sync_event_timestamp", "last_sync_note_timestamp",
                          "last_sync_subs_timestamp", "last_sync_config_timestamp"}) {
    EXPECT_EQ(stored(key), 0) << key;
  }
  EXPECT_EQ(sync_->srvno(), -1);
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("user_info"), 0);
  // The avatar's timestamp outlives a sign-out, while that of user_info goes to 0.
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("user_avatar"), 5);

  // The next run fetches the number again and asks the server for everything.
  signIn("sid=ann");
  cloud_.clearRequests();
  sync_->needSync(ESyncType::note, false);
  // Two, because the completion of the first run is still in events_.
  ASSERT_TRUE(waitForCompletions(2));
  EXPECT_EQ(cloud_.requestCount("api/sync/server/info"), 1u);
  EXPECT_EQ(cloud_.requestsTo("api/sync/v2/index/note")[0].json(), (Json{{"note_timestamp", 0}}));
}

TEST_F(SyncCoordinatorTest, AnInvalidSignInSignsOutAndLeavesNothingBehind) {
  signIn("sid=unknown");  // the peer knows no such cookie
  // A value other than 0, to show that the sign-out brought on by the invalid cookie resets it.
  store("last_sync_data_timestamp", 8);
  sync_->needSync(ESyncType::data, true);
  ASSERT_TRUE(waitForCompletions(1));
  ASSERT_TRUE(test::pumpUntil([&] { return sync_->srvno() == -1 && stored("last_sync_data_timestamp") == 0; }));
  EXPECT_EQ(steps_, std::vector<std::string>{"tokenInvalid"});
  settle();  // nothing arrives late
  EXPECT_FALSE(auth_->isSignedIn());
  // The failed request and the sign-out it causes end the run once between them.
  EXPECT_EQ(completions().size(), 1u);
  EXPECT_EQ(completions()[0].error, ESyncError::serverError);

  // A success that happens to carry errorid -1002 is a success.
  steps_.clear();
  signIn("sid=ann");
  test::pumpPending();
  // The 1 marks success and decides; the errorid beside it is not acted on, so no sign-out
  // follows.
  cloud_.reply("GET", "api/sync/server/info", test::FakeReply::envelope(Json{{"srvno", 2}}, 1, -1002));
  sync_->needSync(ESyncType::data, false);
  ASSERT_TRUE(waitForCompletions(2));
  EXPECT_TRUE(steps_.empty());
  EXPECT_TRUE(auth_->isSignedIn());
  EXPECT_EQ(completions()[1].error, ESyncError::success);
}

TEST_F(SyncCoordinatorTest, TheIndexBodyNamesTheGroupsSubAccountsOnlyInGroupMode) {
  struct Case {
    const char* name;
    std::string userType;
    std::optional<bool> privateFlag;  // nothing: never stored
    bool withSubAccounts;
  };
  // A flag that was never stored counts like false: the third case sends the sub-accounts just as
  // the second does. For a group member only a stored true leaves them out.
  const Case cases[] = {
      {"ordinary user", "", std::nullopt, false},
      {"group member, group mode", "sub_share", false, true},
      {"group member, flag never stored", "sub_share", std::nullopt, true},
      {"group member, private mode", "sub_share", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Account account;
    account.loginType = 1;
    account.uMid = "mid-1";
    account.cookie = "sid=ann";
    account.userType = c.userType;
    auth_->setCurrentAccount(account);
    // The second case stores the flag, so the third has to remove it to be about an absent value.
    if (c.privateFlag) {
      SharedPref::box().write(SubAccountService::kShowPrivateAccount, *c.privateFlag);
    } else {
      SharedPref::box().remove(SubAccountService::kShowPrivateAccount);
    }
    // Applied in each case, so a missing s_account_id comes from the user type or the mode and not
    // from an empty list.
    subs_->applySubAccountList(Json::parse(R"([{"id": 4, "name": "a"}, {"id": 9, "name": "b"}])"));
    store("last_sync_event_timestamp", 12);
    const Json body = SyncIndexService::buildBody(ESyncType::eventNote, *index_);
    // ordered_json compares members in order, so s_account_id has to come first here, as it does
    // in the body.
    Json expected = Json::object();
    if (c.withSubAccounts) expected["s_account_id"] = "4,9";
    expected["event_timestamp"] = 12;
    expected["note_timestamp"] = 0;
    EXPECT_EQ(body, expected);
  }
}

}  // namespace
}  // namespace moravin
