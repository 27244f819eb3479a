// The note history against the fake cloud: what is asked for, how the server's and the
// local versions merge, what a restore writes, and the three ways a deletion goes.
#include "modules/note/controllers/note_history_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_sync_peer.h"
#include "fakes/fake_sync_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "tests/support/full_disk.h"
#include "tests/app/services/calendar/data_services_fixture.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

// Drives a NoteHistoryController through its public calls and checks three places for the result:
// the controller's status and version list, the stored note, and the requests the fake server
// received. Each test seeds one note, "note_1", and opens a fresh controller on it through the
// Registry. With an account and a server id, opening starts a download, so the test has to pump
// the main loop until the status changes; otherwise the list is ready as soon as the page opens.
// The note service, sync fake and peer are shared by all steps of a test, so earlier saves and
// requests still count later.
class NoteHistoryControllerTest : public test::CloudFixture {
 protected:
  void SetUp() override {
    test::CloudFixture::SetUp();
    // The database has to be open before the service is built, because the service is constructed
    // on the table that noteTable() points to.
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    notes = &Registry::instance().put(
        std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), account_, context_, clock_), true);
    sync = &test::FakeSyncService::install();
    peer.addAccount("sid=ann", "ann");
  }
  // Runs in the reverse order of SetUp: the Registry drops the note service and any controller
  // left open before the table they work on is closed.
  void TearDown() override {
    Registry::instance().clear();
    HiveDb::close();
    test::CloudFixture::TearDown();
  }

  // A note saved three times here (three local versions), with `serverId` as its nt_mid.
  std::shared_ptr<NoteTable> seed(const std::string& serverId) {
    auto note = std::make_shared<NoteTable>();
    note->nt_unique_id = "note_1";
    note->nt_mid = serverId;
    note->nt_status = 1;
    note->nt_type = 1;
    note->u_id = 0;
    const char* mdates[] = {"2024-03-01T08:00:00.000000Z", "2024-03-02T08:00:00.000000Z", "2024-03-03T08:00:00.000000Z"};
    int n = 0;
    for (const char* mdate : mdates) {
      auto v = std::make_shared<NoteTable>(*note);
      // From the second save on, the copy starts from the stored note, so the history gathered so
      // far is carried into the next save. When a test seeds again, even the first save builds on
      // the note left by the previous round.
      if (auto stored = notes->getNoteByUniqueId("note_1")) v = std::make_shared<NoteTable>(*stored);
      // Set again on each pass because the copy of a stored note brings along the server id of an
      // earlier seed.
      v->nt_mid = serverId;
      v->nt_title = "local " + std::to_string(++n);
      v->nt_content = "local body " + std::to_string(n);
      v->nt_mdate = mdate;
      v->u_id = n == 2 ? 5 : 0;  // a version saved in another data space
      notes->updateAndSaveNote(v);
    }
    return notes->getNoteByUniqueId("note_1");
  }
  NoteHistoryController& open() {
    // The previous controller is destroyed here, so a reference returned by an earlier open() is
    // dead after the next one.
    Registry::instance().remove<NoteHistoryController>(true);
    auto& c = Registry::instance().put(std::make_unique<NoteHistoryController>());
    c.parseParams("note_1");
    return c;
  }
  static std::vector<std::string> titles(const NoteHistoryController& c) {
    std::vector<std::string> out;
    for (const auto& v : c.versions()) out.push_back(v->nt_title.value_or(""));
    return out;
  }

  test::FakeCalendarAccount account_;
  test::FakeCalendarDataContext context_;
  // Later than every date the tests store, so a note dated by this clock cannot be mistaken for a
  // seeded version.
  FixedClock clock_{DateTime::local(2024, 3, 20, 10, 0, 0)};
  test::FakeSyncPeer peer{cloud_};
  // Owned by the Registry; the pointer is dead once TearDown clears it.
  CalendarNoteService* notes = nullptr;
  test::FakeSyncService* sync = nullptr;
};

// Either missing half is enough to skip the download: the first pass has a server id but no
// account, the second an account but no id.
TEST_F(NoteHistoryControllerTest, LocalVersionsWithoutServerIdOrAccount) {
  seed("sn1");
  for (const char* name : {"signed out", "never synced"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "never synced") {
      signIn("sid=ann");
      auto note = std::make_shared<NoteTable>(*notes->getNoteByUniqueId("note_1"));
      note->nt_mid = "";
      // Saved without a history entry, so removing the id does not disturb the three versions
      // expected below.
      notes->updateAndSaveNote(note, {.bHistory = false});
    }
    auto& history = open();
    // Checked without pumping: with nothing to download, the status is final when open() returns.
    EXPECT_EQ(history.status(), ApiCallStatus::success);
    EXPECT_EQ(titles(history), (std::vector<std::string>{"local 3", "local 2", "local 1"})) << "every data space";
    EXPECT_EQ(cloud_.requestCount("api/note/download"), 0u);
  }
}

TEST_F(NoteHistoryControllerTest, ServerVersionsMergeWithLocalOnes) {
  signIn("sid=ann");
  seed("sn1");
  // The server keeps two versions: one equal by time to local version 2 (it wins), and one
  // of its own with percent-encoded text.
  peer.putNote("ann", {{"c_id", "note_1"}, {"s_id", "sn1"}, {"title", "server 2"}, {"content", "from%20server"},
                       {"mdate", "2024-03-02T08:00:00.000000Z"}, {"status", 1}, {"type", 1}});
  peer.putNote("ann", {{"c_id", "note_1"}, {"s_id", "sn1"}, {"title", "server new"},
                       {"content", "l%C3%A4ne%0D%0Atwo+words"}, {"ext_info", "%7B%22bgColor%22%3A%22FF0000%22%7D"},
                       {"mdate", "2024-03-05T08:00:00.000000Z"}, {"status", 1}, {"type", 1}});
  auto& history = open();
  EXPECT_EQ(history.status(), ApiCallStatus::loading);
  ASSERT_TRUE(test::pumpUntil([&] { return history.status() == ApiCallStatus::success; }));
  // Newest first by nt_mdate: 5 March from the server, 3 March local, 2 March on both sides and
  // shown once with the server's title, 1 March local.
  EXPECT_EQ(titles(history), (std::vector<std::string>{"server new", "local 3", "server 2", "local 1"}));
  // The text is decoded on arrival: %C3%A4 becomes ä, the pair %0D%0A a single newline, and each
  // plus sign a space.
  EXPECT_EQ(history.versions()[0]->nt_content, "läne\ntwo words");
  EXPECT_EQ(history.versions()[0]->info.bgColor, "FF0000");
  const auto sent = cloud_.requestsTo("api/note/download");
  ASSERT_EQ(sent.size(), 1u);
  // The sid in the body is a list of server note ids and has nothing to do with the sid in the
  // cookie.
  EXPECT_EQ(sent[0].json(), (Json{{"sid", {"sn1"}}, {"history", 1}}));
  EXPECT_EQ(sent[0].header("cookie"), "sid=ann");
}

TEST_F(NoteHistoryControllerTest, AFailedDownloadShowsLocalVersionsAndALateReplyIsDropped) {
  signIn("sid=ann");
  seed("sn1");
  cloud_.fault("api/note/download", test::Fault{.status = 500}, 1);
  auto& failed = open();
  ASSERT_TRUE(test::pumpUntil([&] { return failed.status() == ApiCallStatus::error; }));
  EXPECT_EQ(titles(failed).size(), 3u);

  // The page closes while the download is held: closing cancels its call, so the reply
  // the server then sends changes nothing stored and brings no page back.
  cloud_.fault("api/note/download", test::Fault{.hold = true}, 1);
  (void)open();
  // The count includes the failed download above, so 2 means the held request has reached the
  // server. Closing the page any earlier could leave nothing to release.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/note/download") == 2; }));
  const std::string storedHistory = notes->getNoteByUniqueId("note_1")->nt_history.value_or("");
  Registry::instance().remove<NoteHistoryController>(true);
  ASSERT_EQ(cloud_.release("api/note/download"), 1u);
  // Gives the late reply its chance to be handled; without this turn the checks below would pass
  // before anything could go wrong.
  test::pumpPending();
  EXPECT_EQ(notes->getNoteByUniqueId("note_1")->nt_history.value_or(""), storedHistory);
  EXPECT_EQ(Registry::instance().find<NoteHistoryController>(), nullptr) << "the closed page came back";
}

TEST_F(NoteHistoryControllerTest, RestoreWritesTheVersionAndKeepsTheStatus) {
  seed("");
  auto& history = open();
  // A copy, so the edits below leave the controller's own list alone. The list is newest first,
  // which puts the oldest version at the back.
  NoteTable version = *history.versions().back();  // "local 1"
  version.nt_status = 2;                             // saved while deleted
  version.nt_info = R"({"bgColor":"00FF00","textColor":"0000FF"})";
  version.nt_bgcolor = "00FF00";
  // Parses nt_info again, since changing the string alone would leave the info fields at their old
  // values.
  version.initInfo();
  ASSERT_TRUE(history.recoverHistory(version));
  const auto note = notes->getNoteByUniqueId("note_1");
  EXPECT_EQ(note->nt_title, "local 1");
  EXPECT_EQ(note->nt_content, "local body 1");
  EXPECT_EQ(note->nt_status, 1) << "the live note's status stays";
  EXPECT_EQ(note->info.textColor, "0000FF");
  EXPECT_EQ(note->nt_bgcolor, std::optional<std::string>("00FF00"));
  EXPECT_TRUE(note->nt_mtime.value_or(false));
  EXPECT_NE(note->nt_mdate, std::optional<std::string>("2024-03-03T08:00:00.000000Z"));
  EXPECT_NE(note->nt_history.value_or("").find("local 3"), std::string::npos) << "the replaced state is kept";
  EXPECT_EQ(sync->requests, (std::vector<test::FakeSyncService::Request>{{ESyncType::note, true}}));
}

// On a full disk a restore is not reported done: the note stays as stored and says so.
TEST_F(NoteHistoryControllerTest, ARestoreThatCannotBeWrittenChangesNothing) {
  const auto live = seed("");
  auto& history = open();
  const NoteTable version = *history.versions().back();  // "local 1"
  // Puts a known text in the toast, so the message checked later must come from the restore.
  ToastUtil::success("-");
  {
    test::FullDisk full;
    EXPECT_FALSE(history.recoverHistory(version));
  }
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
  // Compares pointers: the store still hands out the very object it held before. The title check
  // that follows shows that this object was not altered in place either.
  EXPECT_EQ(notes->getNoteByUniqueId("note_1"), live);
  EXPECT_EQ(live->nt_title, "local 3");
  EXPECT_TRUE(sync->requests.empty());
}

TEST_F(NoteHistoryControllerTest, DeleteLocallyOnServerAndRefused) {
  struct Case {
    const char* name;
    std::string serverId;
    bool refused;  // the server answers with an error; else the fake peer answers
    bool deleted;
    bool fullDisk = false;  // the local history cannot be written empty
  };
  const Case cases[] = {
      {"no server id: nothing sent", "", false, true},
      {"server confirms", "sn1", false, true},
      {"no server id, full disk", "", false, false, true},
      {"server confirms, full disk", "sn1", false, false, true},
      {"server refuses", "sn1", true, false},  // last: the refusal stays set
  };
  signIn("sid=ann");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests pile up over the cases, and the count of one below is meant per case.
    cloud_.clearRequests();
    if (c.refused) cloud_.reply("POST", "api/note/delhistory", test::FakeReply::envelope(nullptr, 0, 7, "no"));
    seed(c.serverId);
    peer.putNote("ann", {{"c_id", "note_1"}, {"s_id", "sn1"}, {"title", "a"}});
    peer.putNote("ann", {{"c_id", "note_1"}, {"s_id", "sn1"}, {"title", "b"}});
    auto& history = open();
    ASSERT_TRUE(test::pumpUntil([&] { return history.status() != ApiCallStatus::loading; }));
    // Stays empty until the callback runs, which keeps "not answered yet" apart from an answer of
    // false.
    std::optional<bool> done;
    ToastUtil::success("-");
    {
      // Optional, so the disk is full only in the cases that ask for it and has room again when
      // the block ends, before the next case seeds its note.
      std::optional<test::FullDisk> full;
      if (c.fullDisk) full.emplace();
      history.deleteHistory([&](bool ok) { done = ok; });
      // Waits inside the block because the local history is emptied only after the server's reply,
      // and the disk must still be full at that moment.
      ASSERT_TRUE(test::pumpUntil([&] { return done.has_value(); }));
    }
    EXPECT_EQ(*done, c.deleted);
    if (c.fullDisk) EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
    const auto note = notes->getNoteByUniqueId("note_1");
    // Local history goes only when the deletion as a whole succeeds; a refusal or a failed write
    // leaves it in place.
    EXPECT_EQ(note->nt_history.value_or("").empty(), c.deleted);
    const auto sent = cloud_.requestsTo("api/note/delhistory");
    if (c.serverId.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      // Holds for the full disk case too: the server was asked and agreed, yet the deletion is
      // reported as failed because the local write did not succeed.
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].json(), (Json{{"sid", {"sn1"}}}));
    }
    if (c.deleted) {
      EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("deleteSuccess"));
    }
    if (c.name == cases[1].name) {
      EXPECT_EQ(peer.noteVersions("ann", "note_1").size(), 1u) << "the server kept only the current version";
    }
  }
}

TEST_F(NoteHistoryControllerTest, AnInvalidSignInEndsTheDownload) {
  signIn("sid=unknown");  // the peer answers -1002 for a cookie it does not know
  seed("sn1");
  auto& history = open();
  ASSERT_TRUE(test::pumpUntil([&] { return history.status() == ApiCallStatus::error; }));
  // Compares the whole list, so the invalid sign-in must be reported exactly once and with no
  // other step beside it.
  EXPECT_EQ(steps_, std::vector<std::string>{"tokenInvalid"});
  // The versions stored here remain listed although the download ended in an error.
  EXPECT_EQ(titles(history).size(), 3u);
}

}  // namespace
}  // namespace moravin
