// The note engine against the fake peer: matching by client id, merge then upload in
// one run, the upload record, exact counts, and confirmations that count only the notes
// a page sent.
#include "services/sync/sync_note_service.h"

#include <gtest/gtest.h>

#include <regex>

#include "sync_engine_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using Skew = test::FakeSyncPeer::Skew;

using SyncNoteServiceTest = test::SyncEngineFixture;

// Each of the three notes takes another way: note_a is changed on both sides and merged, note_b
// exists only on the server, note_c only here. One run has to settle all of them.
TEST_F(SyncNoteServiceTest, NotesAreMergedDownloadedAndUploadedInOneRun) {
  serverNote("note_a", "- theirs");
  localNote("note_a", "- mine", 0, true);
  serverNote("note_b", "- only there");
  localNote("note_c", "- only here", 0, true);
  // Read before the run, since line by line the stored timestamp is compared with this value at
  // the end: it must be the clock as the run found it, even if the run's own uploads move the
  // clock on.
  const std::int64_t indexTime = peer_->clock("ann");

  const SyncResult result = runSync(ESyncType::note);

  EXPECT_EQ(result.error, ESyncError::success);
  // note_a counts both ways: note_a and note_b come down, then the merged note_a and note_c go up.
  EXPECT_EQ(result.downloadCount(), 2);
  EXPECT_EQ(result.uploadCount(), 2);
  const std::string merged = note("note_a")->nt_content.value_or("");
  EXPECT_NE(merged.find("mine"), std::string::npos);
  EXPECT_NE(merged.find("theirs"), std::string::npos);
  // Equality with the local text shows that the merge result itself went up, not the local text
  // from before the merge.
  EXPECT_EQ(serverNoteContent("note_a"), merged);
  EXPECT_EQ(note("note_b")->nt_content, "- only there");
  EXPECT_EQ(note("note_b")->nt_mid, peer_->note("ann", "note_b")["s_id"]);
  // The new note took the server's id and time, and its history holds this version.
  const auto created = note("note_c");
  EXPECT_EQ(created->nt_mid, peer_->note("ann", "note_c")["s_id"]);
  EXPECT_EQ(created->nt_stime, peer_->note("ann", "note_c")["last_time"]);
  // The default of true makes an absent flag fail too: after its upload the note must hold an
  // explicit false.
  EXPECT_FALSE(created->nt_mtime.value_or(true));
  EXPECT_NE(created->nt_history.value_or("").find("only here"), std::string::npos);
  EXPECT_EQ(stored("last_sync_note_timestamp"), indexTime);

  // The upload record: the client's id and the server time it started from; no server
  // id, version or device.
  const auto sent = uploadedRecords("api/note/upload");
  ASSERT_EQ(sent.size(), 1u);
  std::vector<std::string> members;
  // The comparison below fixes the order of the members as well as their names. That works because
  // Json is ordered_json, which keeps insertion order, where plain json would sort the keys.
  for (auto it = sent[0][0].begin(); it != sent[0][0].end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"c_id", "s_account_id", "title", "content", "bkgnd_color", "ext_info",
                                               "status", "type", "cdate", "mdate", "last_time"}));
  for (const Json& record : sent[0]) {
    // The merged note starts from the server's version it fetched, the new one from none.
    if (record["c_id"] == "note_a") EXPECT_GT(record["last_time"].get<std::int64_t>(), 0);
    if (record["c_id"] == "note_c") EXPECT_EQ(record["last_time"], 0);
  }
  // Beside "jdata" only the id of each note's upload, a fresh one each, which the note
  // keeps until the answer came.
  const Json body = cloud_.requestsTo("api/note/upload")[0].json();
  EXPECT_EQ(body.size(), 2u);
  // The null default turns a missing member into a failure of the is_object check below.
  const Json ids = body.value("upload_ids", Json());
  ASSERT_TRUE(ids.is_object());
  EXPECT_EQ(ids.size(), 2u);
  for (const char* id : {"note_a", "note_c"}) {
    // regex_match has to cover the whole text, so the id is exactly 32 lowercase hex digits, and a
    // note without an id yields "" and fails.
    EXPECT_TRUE(std::regex_match(ids.value(id, ""), std::regex("[0-9a-f]{32}"))) << ids.dump();
  }
  EXPECT_NE(ids["note_a"], ids["note_c"]);
  EXPECT_FALSE(created->nt_sent || created->nt_sent_id);

  // With no change in between, a second run must move nothing: the first run's uploads do not come
  // back as downloads, and no note is still waiting to go up.
  const SyncResult again = runSync(ESyncType::note);
  EXPECT_EQ(again.downloadCount() + again.uploadCount(), 0);
}

// Each case spoils one answer in a run with two new notes each way, then a plain run must bring
// both sides level again.
TEST_F(SyncNoteServiceTest, CountsAreExactAndOnlyThePagesNotesAreConfirmed) {
  struct Case {
    const char* name;
    const char* path;
    Skew skew;
    ESyncError outcome;
  };
  // The repeated entry is the case a bare count would miss: two entries arrive for two ids, but
  // both are the same note. A repeated confirmation is harmless, as both notes sent are still
  // confirmed.
  const Case cases[] = {
      {"three entries for two ids", "api/note/download", Skew::extra, ESyncError::downloadCountDiff},
      {"one entry for two ids", "api/note/download", Skew::fewer, ESyncError::downloadCountDiff},
      {"one note twice, the other missing", "api/note/download", Skew::repeated, ESyncError::downloadCountDiff},
      {"a confirmation twice", "api/note/upload", Skew::duplicate, ESyncError::success},
      {"a confirmation missing", "api/note/upload", Skew::fewer, ESyncError::uploadCountDiff},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    cloud_.clearRequests();
    // Fresh ids for each round, such as note_d1_2 in round 2, keep the notes new on both sides;
    // reused ids would meet the notes of earlier rounds.
    const std::string tag = std::to_string(round);
    serverNote("note_d1_" + tag, "- a");
    serverNote("note_d2_" + tag, "- b");
    localNote("note_u1_" + tag, "- c", 0, true);
    localNote("note_u2_" + tag, "- d", 0, true);
    const std::int64_t before = stored("last_sync_note_timestamp");
    peer_->skew(c.path, c.skew);

    const SyncResult result = runSync(ESyncType::note);

    EXPECT_EQ(result.error, c.outcome);
    if (c.outcome == ESyncError::downloadCountDiff) {
      EXPECT_EQ(cloud_.requestCount("api/note/upload"), 0u);  // no upload after a count mismatch
    }
    // A mismatch in either direction leaves the timestamp alone, so the next run starts from the
    // same point and can still fetch what was missed.
    if (c.outcome != ESyncError::success) EXPECT_EQ(stored("last_sync_note_timestamp"), before);
    EXPECT_EQ(runSync(ESyncType::note).error, ESyncError::success);
    // Notes pile up over the rounds, four more each time, so the totals also cover what earlier
    // cases left behind.
    const auto notes = noteService_->getAllNotes({.includeDeleted = true});
    EXPECT_EQ(notes.size(), peer_->recordCount("ann", "note")) << "every note of the server arrived";
    for (const auto& n : notes) {
      // Here an absent flag counts as unmarked, unlike a check with a default of true.
      EXPECT_FALSE(n->nt_mtime.value_or(false)) << *n->nt_unique_id;
      EXPECT_EQ(serverNoteContent(*n->nt_unique_id), n->nt_content.value_or(""));
    }
  }
}

TEST_F(SyncNoteServiceTest, ADeletedNoteGoesUpDeleted) {
  // The note starts unmarked, so it is deleteNote that has to make it leave in this run, although
  // the server has never seen it.
  auto gone = localNote("note_x", "- gone", 0, false);
  noteService_->deleteNote(gone);
  ASSERT_EQ(runSync(ESyncType::note).error, ESyncError::success);
  EXPECT_EQ(peer_->note("ann", "note_x")["status"], 2);
  // The local row stays, with the same status as on the server, rather than being removed.
  EXPECT_EQ(note("note_x")->nt_status, 2);
  EXPECT_FALSE(note("note_x")->nt_mtime.value_or(true));
}

TEST_F(SyncNoteServiceTest, AFaultOnALaterPageEndsThePartAndTheNextRunConverges) {
  // Rounds are 1000 apart and n stays below 301, so ids never meet: round 1 ends at note_1300 and
  // round 2 begins at note_2000.
  const auto id = [](int round, int n) { return "note_" + std::to_string(1000 * round + n); };
  runFaultTable({ESyncType::note, SyncNoteService::kTimestampKey, "api/note/download", "api/note/upload",
                 [&](int round, bool download) {
                   // One note more than the 300 of a full page, so the second page exists and
                   // holds a single note.
                   for (int n = 0; n < 301; ++n) {
                     if (download) {
                       serverNote(id(round, n), "down " + std::to_string(n));
                     } else {
                       localNote(id(round, n), "up " + std::to_string(n), 0, true);
                     }
                   }
                 },
                 [&](int round, bool download) {
                   int kept = 0;  // stored (download) or confirmed (upload)
                   for (int n = 0; n < 301; ++n) {
                     const auto record = note(id(round, n));
                     // A missing record counts 0. For a download its presence is enough; for an
                     // upload all 301 exist from the start, so only a flag stored as false counts
                     // as confirmed.
                     kept += record && (download || !record->nt_mtime.value_or(true)) ? 1 : 0;
                   }
                   EXPECT_EQ(kept, 300) << "the first page";
                 },
                 [&] {
                   const auto notes = noteService_->getAllNotes({.includeDeleted = true});
                   EXPECT_EQ(notes.size(), peer_->recordCount("ann", "note"));
                   for (const auto& n : notes) {
                     SCOPED_TRACE(*n->nt_unique_id);
                     EXPECT_FALSE(n->nt_mtime.value_or(false));
                     EXPECT_EQ(serverNoteContent(*n->nt_unique_id), n->nt_content.value_or(""));
                   }
                 }});
}

TEST_F(SyncNoteServiceTest, ASessionEndedWhileAPageIsHeldWritesNothingLate) {
  // The note part's upload goes after its download: a note page is held either way while
  // the day items' download, run beside it, brings the invalid sign-in.
  const std::string down = "api/note/download";
  const std::string up = "api/note/upload";
  struct Case {
    const char* name;
    std::string held;
    std::string invalid;  // empty: a sign-out
  };
  const Case cases[] = {{"download held, signed out", down, ""},
                        {"upload held, signed out", up, ""},
                        {"download held, -1002 on the day items", down, "api/data/v2/download"},
                        {"upload held, -1002 on the day items", up, "api/data/v2/download"}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before ended the session, so each case signs in anew.
    signIn("sid=ann");
    const std::string id = "note_" + std::to_string(++round);
    if (c.held == down) {
      serverNote(id, "- from the other device");
    } else {
      localNote(id, "- written here", 0, true);
    }
    if (!c.invalid.empty()) {
      // Gives the day items' download something to fetch, so that the request which brings the
      // invalid sign-in is made. The round completes the date in the id: round 3 gives 20240103.
      peer_->putDayItem("ann", {{"sUniqueID", "zqcal_mdays_2024010" + std::to_string(round)}, {"sCDate", "2024-01-01"}});
    }

    // A sign-out needs only the note part; the invalid sign-in needs the day items running beside
    // it, hence both kinds.
    endSessionWhileHeld(c.invalid.empty() ? ESyncType::note : ESyncType::dataNote, c.held, c.invalid);

    if (c.held == down) {
      EXPECT_EQ(note(id), nullptr);
    } else {
      // The note must look as it did before the run, without server time or id and still marked,
      // so that a later run sends it again.
      EXPECT_EQ(note(id)->nt_stime, 0);
      EXPECT_FALSE(note(id)->nt_mid.has_value());
      EXPECT_TRUE(note(id)->nt_mtime.value_or(false));
    }
    // Still 0 after each case, because none of these runs gets to its end.
    EXPECT_EQ(stored(SyncNoteService::kTimestampKey), 0);
  }
}

}  // namespace
}  // namespace moravin
