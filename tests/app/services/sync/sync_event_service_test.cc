// The event engine against the fake peer: matching by client id, the upload beside the
// download and winning over it, the wire quirks both ways, deletions, exact counts and
// confirmations of what was sent only.
#include "services/sync/sync_event_service.h"

#include <gtest/gtest.h>

#include "services/calendar/usermodel/hive_db.h"
#include "services/sync/event_download.h"
#include "sync_engine_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using Skew = test::FakeSyncPeer::Skew;

using SyncEventServiceTest = test::SyncEngineFixture;

// The sample is encoded 1 to 40 times, and each result is decoded once by the code under test and
// once by a plain loop capped at the bound. Both the early stop and the cut-off must agree with
// that loop.
TEST(EventDownloadExtras, DecodingStopsWhenStableOrAtItsBound) {
  const std::string info = R"({"bgColor":"#FF0000"})";
  std::string encoded = info;
  for (int times = 1; times <= 40; ++times) {
    // Each turn encodes the previous turn's text, so the string carries exactly `times` layers: a
    // "#" becomes "%23", then "%2523", then "%252523".
    encoded = UrlGlobal::encodeComponent(encoded);
    SCOPED_TRACE(times);
    // What a bounded number of passes gives; a text encoded more often keeps the rest.
    std::string expected = encoded;
    // One pass removes one layer. At two layers beyond the bound, the expected text still has two
    // layers on it.
    for (int pass = 0; pass < std::min(times, EventDownload::kMaxDecodePasses); ++pass) {
      expected = UrlGlobal::decodeUrl(expected);
    }
    EXPECT_EQ(EventDownload::decodeUntilStable(encoded), expected);
    // Up to the bound the passes cover all the layers, so the original must come back. Past it,
    // the comparison above is the whole check.
    if (times <= EventDownload::kMaxDecodePasses) EXPECT_EQ(expected, info);
  }
}

TEST_F(SyncEventServiceTest, EventsGoEachWayAndAnUploadWinsOverTheServersCopy) {
  // The returned server time lets the local copy below be dated one step older, which makes the
  // server's row the newer one.
  const std::int64_t newer = serverEvent("event-a", "server newer");
  localEvent("event-a", "old here", newer - 1, false);
  localEvent("event-b", "never uploaded", 0, true);
  serverEvent("event-c", "server edit");
  localEvent("event-c", "edited here too", 0, true);
  serverEvent("event-d", "only there");
  localEvent("event-e", "synced", peer_->clock("ann") + 5, false);  // no server row: nothing happens
  // Read once all the server records are in place and before the run, because the stored timestamp
  // must equal this value whatever times the uploads are given.
  const std::int64_t indexTime = peer_->clock("ann");

  const SyncResult result = runSync(ESyncType::event);

  EXPECT_EQ(result.error, ESyncError::success);
  // Downloads are event-a and event-d, uploads event-b and event-c. The event edited on both sides
  // counts as an upload alone, although the server holds a copy of it.
  EXPECT_EQ(result.downloadCount(), 2);
  EXPECT_EQ(result.uploadCount(), 2);
  EXPECT_EQ(event("event-a")->ev_content, "server newer");
  EXPECT_EQ(event("event-d")->ev_content, "only there");
  // The event edited on both sides keeps this device's edit, here and on the server.
  EXPECT_EQ(event("event-c")->ev_content, "edited here too");
  EXPECT_EQ(UrlGlobal::decodeUrl(peer_->event("ann", "event-c")["e_contents"].get<std::string>()), "edited here too");
  // The new event took the server's id and time.
  EXPECT_EQ(event("event-b")->ev_mid, peer_->event("ann", "event-b")["e_mid"]);
  EXPECT_EQ(event("event-b")->ev_stime, peer_->event("ann", "event-b")["e_last_time"]);
  // The default of true makes a missing flag fail too, so the confirmation must have left an
  // explicit false.
  EXPECT_FALSE(event("event-b")->ev_mtime.value_or(true));
  EXPECT_EQ(peer_->event("ann", "event-e"), nullptr);
  EXPECT_EQ(stored("last_sync_event_timestamp"), indexTime);

  cloud_.clearRequests();
  // Zero both ways means that the confirmed uploads are neither sent again nor fetched back as if
  // they came from another device.
  const SyncResult again = runSync(ESyncType::event);
  EXPECT_EQ(again.error, ESyncError::success);
  EXPECT_EQ(again.downloadCount() + again.uploadCount(), 0);
}

// The service names no owner of an event or a note: fetched for the signed-in account,
// they are stored as its records. Loaded again signed out (a restart without a keyring),
// none of them shows, and none reads as made without an account.
TEST_F(SyncEventServiceTest, DownloadsAreStoredUnderTheAccountTheyWereFetchedFor) {
  serverEvent("event-x", "their event");
  serverNote("note_x", "their note");
  ASSERT_EQ(runSync(ESyncType::eventNote).error, ESyncError::success);
  ASSERT_NE(event("event-x"), nullptr);
  ASSERT_NE(note("note_x"), nullptr);
  // Read straight from the box, so the owner is checked as stored and not as the services present
  // it.
  EXPECT_EQ(HiveDb::eventTable()->get("event-x")->u_mid, "mid-1");
  EXPECT_EQ(HiveDb::noteTable()->get("note_x")->u_mid, "mid-1");

  // Flipping the flag and loading both services again over the still open boxes stands in for the
  // signed-out restart.
  account_.signedIn = false;
  eventService_->initCalendarEventService();
  noteService_->initCalendarNoteService();
  EXPECT_FALSE(eventService_->isUnauthDataExist());
  EXPECT_EQ(event("event-x"), nullptr);
  EXPECT_EQ(note("note_x"), nullptr);
}

TEST_F(SyncEventServiceTest, WireQuirksBothWays) {
  // Down: the reminder under its v2 name, a lunar rule written without its colon, text
  // with CR LF, extras query-encoded twice.
  const std::string info = R"({"CMPEDATE":"2024-03-05 x"})";
  // The extra members replace the defaults of the same name, here the type and the rule, and add
  // the reminder and the extras.
  serverEvent("event-q", "line one\r\nline two",
              {{"e_type", 2},
               {"e_recurrence", UrlGlobal::encodeUrl(R"({"RRULE":{"LUNARFREQ":"YEARLY"}})")},
               {"e_reminder_v2", UrlGlobal::encodeUrl(R"({"h":8,"m":30,"list":[0]})")},
               {"e_info", UrlGlobal::encodeComponent(UrlGlobal::encodeComponent(info))}});
  // Up: never confirmed (no server id) and without an end date.
  auto fresh = localEvent("event-up", "fresh", 0, true, 2);

  ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);

  const auto down = event("event-q");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->ev_content, "line one\nline two");
  // The colon is put back into the key: "LUNARFREQ" on the wire is stored as "LUNAR:FREQ".
  EXPECT_EQ(down->ev_recurrence(), R"({"RRULE":{"LUNAR:FREQ":"YEARLY"}})");
  EXPECT_EQ(down->ev_reminder(), R"({"h":8,"m":30,"list":[0]})");
  EXPECT_EQ(down->ev_info(), info);

  // The outer list is one entry per request, the inner one per record. A single record in a single
  // request also shows that the event just downloaded was not sent back.
  const auto sent = uploadedRecords("api/event/v1/upload", "edata");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 1u);
  const Json& up = sent[0][0];
  // Values this device does not have are left out of the record altogether, not sent as empty
  // members.
  EXPECT_FALSE(up.contains("e_mid"));
  EXPECT_FALSE(up.contains("e_end"));
  // The names differ by direction: the reminder came down as e_reminder_v2 but goes up as
  // e_reminder.
  EXPECT_FALSE(up.contains("e_reminder_v2"));
  EXPECT_EQ(UrlGlobal::decodeUrl(up["e_reminder"].get<std::string>()), fresh->ev_reminder());
  EXPECT_FALSE(up.contains("sDeviceID"));
  EXPECT_EQ(cloud_.requestsTo("api/event/v1/upload")[0].json()["notification"], "server2");
}

TEST_F(SyncEventServiceTest, DeletionsTravelAsStatusTwo) {
  // A reminder deleted on another device loses its reminder here.
  localEvent("event-r", "call", 0, false, 2);
  // The local copy has server time 0 and no pending edit, so the server's deleted row is taken
  // instead of being overruled by an upload.
  serverEvent("event-r", "call", {{"e_type", 2}, {"e_status", 2}});
  // An event deleted here goes up deleted and stays stored that way.
  auto gone = localEvent("event-x", "gone", 0, false);
  eventService_->deleteEvent(gone);
  // Saving and deleting above may have called the reminder service. With the list emptied, the
  // exact comparison below covers the run alone.
  reminders_.calls.clear();

  ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);

  EXPECT_EQ(event("event-r")->ev_status, 2);
  EXPECT_EQ(reminders_.calls, std::vector<std::string>{"remove event-r"});
  EXPECT_EQ(peer_->event("ann", "event-x")["e_status"], 2);
  EXPECT_EQ(event("event-x")->ev_status, 2);
  EXPECT_FALSE(event("event-x")->ev_mtime.value_or(true));
}

TEST_F(SyncEventServiceTest, DownloadCountsMustMatchExactly) {
  // "repeated": as many entries as asked for, one event twice and another missing.
  for (const Skew skew : {Skew::extra, Skew::fewer, Skew::repeated, Skew::noList}) {
    SCOPED_TRACE(static_cast<int>(skew));
    // The skew is part of the ids, so each round starts with two events that are not stored here
    // yet, whatever earlier rounds brought in.
    const std::string one = "event-1-" + std::to_string(static_cast<int>(skew));
    const std::string two = "event-2-" + std::to_string(static_cast<int>(skew));
    serverEvent(one, "one");
    serverEvent(two, "two");
    const std::int64_t before = stored("last_sync_event_timestamp");
    peer_->skew("api/event/v1/download", skew);
    const SyncResult result = runSync(ESyncType::event);
    // "repeated" answers two ids with two entries, so comparing lengths would pass it; the
    // distinct events have to be counted. A reply without a list is a server error, not a count
    // difference.
    EXPECT_EQ(result.error, skew == Skew::noList ? ESyncError::serverError : ESyncError::downloadCountDiff);
    EXPECT_EQ(stored("last_sync_event_timestamp"), before);
    // The failed run left the timestamp alone, so this one asks for the same events again and must
    // store both.
    EXPECT_EQ(runSync(ESyncType::event).error, ESyncError::success);
    EXPECT_NE(event(one), nullptr);
    EXPECT_NE(event(two), nullptr);
  }
}

TEST_F(SyncEventServiceTest, AConfirmationWithoutTypeKeepsTheLocalType) {
  localEvent("event-cd", "countdown", 0, true, 3);
  // The scripted entry has no e_type. Its own time, 98, differs from the 99 of the envelope, so
  // the check below shows which of the two is stored.
  cloud_.reply("POST", "api/event/v1/upload",
               test::FakeReply::envelope(
                   Json{{"count", 1},
                        {"timestamp", 99},
                        {"list", Json::array({Json{{"e_cid", "event-cd"}, {"e_mid", "em7"}, {"e_last_time", 98}}})}}));

  ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);

  EXPECT_EQ(event("event-cd")->ev_type, 3);
  EXPECT_EQ(event("event-cd")->ev_mid, "em7");
  EXPECT_EQ(event("event-cd")->ev_stime, 98);
}

TEST_F(SyncEventServiceTest, AnEditSavedDuringTheRunIsNeitherLostNorOverwritten) {
  auto mine = localEvent("event-m", "first", 0, true);
  test::Fault hold;
  hold.hold = true;
  cloud_.fault("api/event/v1/upload", hold, 1);
  sync_->needSync(ESyncType::event, true);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/event/v1/upload") == 1; }));
  // The held request already carries "first". This changes and saves the same object while that
  // request is still unanswered.
  mine->ev_content = "second";
  mine->ev_mtime = true;
  eventService_->updateAndSaveEvent(mine);
  cloud_.release();
  ASSERT_TRUE(waitForCompletions(1));

  EXPECT_EQ(completions().back().error, ESyncError::success);
  // The reply confirms "first", so it must not clear the flag that marks "second" as pending. The
  // server id is still taken from it.
  EXPECT_TRUE(event("event-m")->ev_mtime.value_or(false));
  EXPECT_FALSE(event("event-m")->ev_mid.value_or("").empty());
  EXPECT_EQ(runSync(ESyncType::event).error, ESyncError::success);
  EXPECT_EQ(UrlGlobal::decodeUrl(peer_->event("ann", "event-m")["e_contents"].get<std::string>()), "second");
  EXPECT_FALSE(event("event-m")->ev_mtime.value_or(true));
}

TEST_F(SyncEventServiceTest, AFailedDownloadLetsTheUploadInFlightFinishBeforeThePartEnds) {
  serverEvent("event-d", "down");
  localEvent("event-u", "up", 0, true);
  test::Fault hold;
  hold.hold = true;
  cloud_.fault("api/event/v1/upload", hold, 1);
  // The download fails at once while the upload is held, so the part has its error before its
  // other half is done.
  test::Fault status500;
  status500.status = 500;
  cloud_.fault("api/event/v1/download", status500, 1);
  sync_->needSync(ESyncType::event, true);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/event/v1/upload") == 1; }));
  // Gives the failed download time to be handled; without this the empty list below would prove
  // little.
  settle();
  EXPECT_TRUE(completions().empty());  // the upload is still out

  cloud_.release();
  ASSERT_TRUE(waitForCompletions(1));
  settle();
  ASSERT_EQ(completions().size(), 1u);
  EXPECT_EQ(completions().back().error, ESyncError::serverError);
  EXPECT_FALSE(event("event-u")->ev_mtime.value_or(true));  // its reply was still applied
  EXPECT_EQ(stored("last_sync_event_timestamp"), 0);
}

TEST_F(SyncEventServiceTest, AFaultOnALaterPageEndsThePartAndTheNextRunConverges) {
  // Each round has its own thousand, so 301 records never run into the next round: round 2, record
  // 5 is "ev_2005".
  const auto id = [](int round, int n) { return "ev_" + std::to_string(1000 * round + n); };
  runFaultTable({ESyncType::event, SyncEventService::kTimestampKey, "api/event/v1/download", "api/event/v1/upload",
                 [&](int round, bool download) {
                   // A page holds 300 events, so 301 leave one for the second page, which is the
                   // page the table breaks.
                   for (int n = 0; n < 301; ++n) {
                     if (download) {
                       serverEvent(id(round, n), "down " + std::to_string(n));
                     } else {
                       localEvent(id(round, n), "up " + std::to_string(n), 0, true);
                     }
                   }
                 },
                 [&](int round, bool download) {
                   int kept = 0;  // stored (download) or confirmed (upload)
                   for (int n = 0; n < 301; ++n) {
                     const auto record = event(id(round, n));
                     // A download counts once the event is stored, an upload once its flag is
                     // cleared; a missing flag counts as unconfirmed.
                     kept += record && (download || !record->ev_mtime.value_or(true)) ? 1 : 0;
                   }
                   // Exactly 300 also means the last event must not count, even where the server
                   // applied its upload before the connection dropped.
                   EXPECT_EQ(kept, 300) << "the first page";
                 },
                 [&] {
                   const auto events = eventService_->getAllEvents(/*includeDeleted=*/true);
                   // Equal sizes, together with the lookup of each local event on the peer below,
                   // mean both sides hold the same events. Deleted ones are included, and so are
                   // those of earlier rounds.
                   EXPECT_EQ(events.size(), peer_->recordCount("ann", "event"));
                   for (const auto& e : events) {
                     SCOPED_TRACE(*e->ev_unique_id);
                     EXPECT_FALSE(e->ev_mtime.value_or(false));
                     const Json record = peer_->event("ann", *e->ev_unique_id);
                     ASSERT_FALSE(record.is_null());
                     EXPECT_EQ(UrlGlobal::decodeUrl(record.value("e_contents", "")), e->ev_content.value_or(""));
                   }
                 }});
}

TEST_F(SyncEventServiceTest, ASessionEndedWhileAPageIsHeldWritesNothingLate) {
  const std::string down = "api/event/v1/download";
  const std::string up = "api/event/v1/upload";
  struct Case {
    const char* name;
    std::string held;
    std::string invalid;  // empty: a sign-out
  };
  const Case cases[] = {{"download held, signed out", down, ""},
                        {"upload held, signed out", up, ""},
                        {"download held, -1002 on the upload", down, up},
                        {"upload held, -1002 on the download", up, down}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round ended the session, so each round has to sign in again.
    signIn("sid=ann");
    const std::string theirs = "event-theirs-" + std::to_string(++round);
    const std::string mine = "event-mine-" + std::to_string(round);
    serverEvent(theirs, "from the other device");
    localEvent(mine, "edited here", 0, true);

    endSessionWhileHeld(ESyncType::event, c.held, c.invalid);

    // After a sign-out, just the held direction is checked, since the other request was free to
    // finish first. With an invalid sign-in both requests were held, so neither may leave a trace.
    if (c.held == down || !c.invalid.empty()) EXPECT_EQ(event(theirs), nullptr);
    if (c.held == up || !c.invalid.empty()) {
      // Server time 0 and a set flag mean the edit still counts as never uploaded, so a later run
      // can send it.
      EXPECT_EQ(event(mine)->ev_stime, 0);
      EXPECT_TRUE(event(mine)->ev_mtime.value_or(false));
    }
    EXPECT_EQ(stored(SyncEventService::kTimestampKey), 0);
  }
}

}  // namespace
}  // namespace moravin
