// The real sync engines against the fake peer: the data services over record boxes in
// the test's home (signed in as the owner "mid-1"), the engines handed to the index in
// place of the stubs, runs started through the coordinator. Local records are made
// here, server records through the peer (account "ann", cookie "sid=ann").
#pragma once

#include <memory>
#include <string>

#include "../calendar/data_services_fixture.h"
#include "net/url_global.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/sync/sync_data_service.h"
#include "services/sync/sync_event_service.h"
#include "services/sync/sync_note_service.h"
#include "sync_fixture.h"
#include "utils/markdown/mark_down_env.h"

namespace moravin::test {

class SyncEngineFixture : public SyncFixture {
 protected:
  void installEngines() override {
    MarkDownEnv env;
    env.clock = &clock_;
    env.randomDigits = [this] { return static_cast<int>(++digits_ % 1000); };
    MarkDownEnv::install(env);
    account_.signIn("mid-1");
    openStores();
  }

  // The program quits and starts again: the coordinator, the engines and the data
  // services go, the boxes are closed, and everything is loaded again from the disk.
  void restart() {
    Registry::instance().remove<SyncService>(/*force=*/true);
    closeStores();
    openStores();
    startCoordinator();
  }

  // The boxes opened from the disk, the data services over them, their engines handed to
  // the index.
  void openStores() {
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    items_ = std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account_, context_, clock_);
    items_->initCalendarDataService();
    eventService_ = std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account_, context_, clock_);
    eventService_->setReminderService(&reminders_);
    reminders_.eventExists = [this](const std::string& id) { return eventService_->getEventByUniqueId(id) != nullptr; };
    eventService_->initCalendarEventService();
    noteService_ = std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), account_, context_, clock_);
    noteService_->initCalendarNoteService();
    dataEngine_ = std::make_unique<SyncDataService>(*items_);
    eventEngine_ = std::make_unique<SyncEventService>(*eventService_);
    noteEngine_ = std::make_unique<SyncNoteService>(*noteService_);
    index_->setEngines(dataEngine_.get(), eventEngine_.get(), noteEngine_.get());
  }

  // Signed in as "ann" on the peer, the owner "mid-1" here.
  void SetUp() override {
    SyncFixture::SetUp();
    signIn("sid=ann");
  }

  void TearDown() override {
    SyncFixture::TearDown();
    closeStores();
    MarkDownEnv::install(MarkDownEnv{});
  }

  void closeStores() {
    dataEngine_.reset();
    eventEngine_.reset();
    noteEngine_.reset();
    items_.reset();
    eventService_.reset();
    noteService_.reset();
    HiveDb::close();
  }

  // Runs the kinds through the coordinator and returns the run's outcome.
  SyncResult runSync(ESyncType kinds) {
    const std::size_t before = completions().size();
    sync_->needSync(kinds, true);
    EXPECT_TRUE(waitForCompletions(before + 1));
    settle();
    EXPECT_EQ(completions().size(), before + 1) << "one completion per run";
    return completions().empty() ? SyncResult{} : completions().back();
  }

  // One kind's transport faults, each on the second page of each direction (and an
  // upload the server applied before the connection dropped): the run fails once with a
  // server error, keeps the kind's timestamp and the first page, and a clean run after it
  // converges. `seed(round, download)` puts 301 records on the server (download) or
  // flagged here (upload); `firstKept(round, download)` checks the first page stayed.
  struct FaultKind {
    ESyncType kind;
    const char* timestampKey;
    const char* downloadPath;
    const char* uploadPath;
    std::function<void(int round, bool download)> seed;
    std::function<void(int round, bool download)> firstKept;
    std::function<void()> expectConverged;
  };
  void runFaultTable(const FaultKind& k) {
    struct Case {
      std::string name;
      const char* path;
      Fault fault;
      bool shortTimeout;
    };
    std::vector<Case> cases;
    for (const char* path : {k.downloadPath, k.uploadPath}) {
      for (const TransportFault& f : transportFaults()) {
        cases.push_back({std::string(path) + ": " + f.name, path, f.fault, f.shortTimeout});
      }
    }
    Fault applied;
    applied.drop = true;
    applied.applyBeforeDrop = true;
    cases.push_back({"upload applied, then dropped", k.uploadPath, applied, false});

    int round = 0;
    for (Case& c : cases) {
      SCOPED_TRACE(c.name);
      BaseClient::Config config;
      // The first page must still come back within the short time-out, which a sanitizer
      // build on a busy machine missed at one second.
      constexpr int kShortTimeoutSeconds = 5;
      config.timeoutSeconds = c.shortTimeout ? kShortTimeoutSeconds : 15;
      BaseClient::init(config);
      cloud_.clearFaults();
      cloud_.clearRequests();
      ++round;
      const bool download = c.path == k.downloadPath;
      k.seed(round, download);
      const std::int64_t before = stored(k.timestampKey);
      c.fault.skip = 1;  // the second page
      cloud_.fault(c.path, c.fault, 1);

      const SyncResult result = runSync(k.kind);

      EXPECT_EQ(result.error, ESyncError::serverError);
      EXPECT_EQ(stored(k.timestampKey), before);
      k.firstKept(round, download);

      cloud_.clearFaults();
      BaseClient::init(BaseClient::Config{});
      EXPECT_EQ(runSync(k.kind).error, ESyncError::success);
      k.expectConverged();
    }
  }

  // Holds the first reply of `heldPath` in a run of `kinds` and, once it is held, ends
  // the session: a sign-out, or (with `invalidPath`) an invalid sign-in (-1002) answered
  // to the first request of that path, itself held until then. Then lets the held page
  // arrive. The run must complete once, and its reply must find nothing to write into.
  void endSessionWhileHeld(ESyncType kinds, const std::string& heldPath, const std::string& invalidPath = "") {
    Fault hold;
    hold.hold = true;
    cloud_.fault(heldPath, hold, 1);
    if (!invalidPath.empty()) {
      Fault invalid;
      invalid.hold = true;
      invalid.tokenInvalid = true;
      cloud_.fault(invalidPath, invalid, 1);
    }
    const std::size_t before = completions().size();
    sync_->needSync(kinds, true);
    ASSERT_TRUE(pumpUntil([&] {
      return cloud_.heldCount(heldPath) == 1 && (invalidPath.empty() || cloud_.heldCount(invalidPath) == 1);
    }));
    if (invalidPath.empty()) {
      auth_->logout();
    } else {
      cloud_.release(invalidPath);
    }
    ASSERT_TRUE(waitForCompletions(before + 1));
    ASSERT_FALSE(auth_->isSignedIn());
    cloud_.release(heldPath);
    settle();
    EXPECT_EQ(completions().size(), before + 1) << "one completion per run";
  }

  static std::string dayId(int n) { return "zqcal_mdays_" + std::to_string(20240101 + n); }

  // A day item saved on this device.
  std::shared_ptr<ItemTable> localDay(const std::string& id, const std::string& content, std::int64_t stime,
                                      bool modified, std::int64_t uid = 0) {
    auto item = std::make_shared<ItemTable>();
    item->it_unique_id = id;
    item->u_id = uid;
    item->it_content = content;
    item->it_cdate = "2024-01-01 00:00:00";
    item->it_mdate = "2024-01-01 00:00:0" + std::to_string(++edits_ % 10);
    item->it_stime = stime;
    item->it_mtime = modified;
    items_->updateAndSaveItem(item);
    return item;
  }
  // A day item another device uploaded; its server time.
  std::int64_t serverDay(const std::string& id, const std::string& content, std::int64_t uid = 0) {
    return peer_->putDayItem("ann", {{"sUniqueID", id},
                                     {"s_account_id", uid},
                                     {"sContent", UrlGlobal::encodeUrl(content)},
                                     {"sCDate", "2024-01-01 00:00:00"},
                                     {"sMDate", "2024-01-02 00:00:00"}});
  }
  [[nodiscard]] std::string serverContent(const std::string& id, std::int64_t uid = 0) const {
    const Json record = peer_->dayItem("ann", id, uid);
    return record.is_null() ? "<none>" : UrlGlobal::decodeUrl(record.value("sContent", ""));
  }
  [[nodiscard]] std::shared_ptr<ItemTable> day(const std::string& id, std::int64_t uid = 0) const {
    return items_->getItemByUniqueIdUid(id, uid);
  }
  // The "unique-sub" keys each day-item download asked for, request by request.
  [[nodiscard]] std::vector<std::vector<std::string>> downloadedKeys() const {
    std::vector<std::vector<std::string>> out;
    for (const FakeRequest& r : cloud_.requestsTo("api/data/v2/download")) {
      const Json body = r.json();
      out.push_back(body["jid"].get<std::vector<std::string>>());
    }
    return out;
  }
  // The records each upload of `path` sent, request by request.
  [[nodiscard]] std::vector<std::vector<Json>> uploadedRecords(const std::string& path = "api/data/v1/upload",
                                                               const char* member = "jdata") const {
    std::vector<std::vector<Json>> out;
    for (const FakeRequest& r : cloud_.requestsTo(path)) {
      std::vector<Json> page;
      const Json body = r.json();
      for (const Json& text : body[member]) page.push_back(Json::parse(text.get<std::string>()));
      out.push_back(std::move(page));
    }
    return out;
  }

  // An event saved on this device (type 2 carries a reminder).
  std::shared_ptr<EventTable> localEvent(const std::string& id, const std::string& content, std::int64_t stime,
                                         bool modified, std::int64_t type = 1) {
    auto e = test::makeEvent(id, type, content, "2024-03-04", R"({"FREQ":"DAILY","COUNT":1})", 0, "mid-1");
    e->ev_stime = stime;
    e->ev_mtime = modified;
    e->ev_mdate = "2024-03-20T02:00:00.000000Z";
    if (type == 2) e->set_ev_reminder(R"({"h":9,"m":0,"list":[0]})");
    eventService_->updateAndSaveEvent(e);
    return e;
  }
  // An event another device uploaded, with `extra` wire members; its server time.
  std::int64_t serverEvent(const std::string& id, const std::string& content, Json extra = Json::object()) {
    Json record{{"e_cid", id},
                {"s_account_id", 0},
                {"e_contents", UrlGlobal::encodeUrl(content)},
                {"e_start", "2024-03-04T00:00:00.000+0800"},
                {"e_recurrence", UrlGlobal::encodeUrl(R"({"RRULE":{"FREQ":"DAILY","COUNT":1}})")},
                {"e_status", 1},
                {"e_type", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    return peer_->putEvent("ann", record);
  }
  [[nodiscard]] std::shared_ptr<EventTable> event(const std::string& id) const {
    return eventService_->getEventByUniqueId(id);
  }

  // A note saved on this device.
  std::shared_ptr<NoteTable> localNote(const std::string& id, const std::string& content, std::int64_t stime,
                                       bool modified) {
    auto note = std::make_shared<NoteTable>();
    note->nt_unique_id = id;
    note->nt_title = "title " + id;
    note->nt_content = content;
    note->nt_status = 1;
    note->nt_type = 1;
    note->nt_mdate = "2024-03-20T02:00:00.000000Z";
    note->nt_stime = stime;
    note->nt_mtime = modified;
    noteService_->updateAndSaveNote(note);
    return note;
  }
  // A note another device uploaded, with `extra` wire members; its server time.
  std::int64_t serverNote(const std::string& id, const std::string& content, Json extra = Json::object()) {
    Json record{{"c_id", id},
                {"s_account_id", 0},
                {"title", UrlGlobal::encodeUrl("title " + id)},
                {"content", UrlGlobal::encodeUrl(content)},
                {"status", 1},
                {"type", 1},
                {"mdate", "2024-03-21T02:00:00.000000Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    return peer_->putNote("ann", record);
  }
  [[nodiscard]] std::shared_ptr<NoteTable> note(const std::string& id) const {
    return noteService_->getNoteByUniqueId(id);
  }
  [[nodiscard]] std::string serverNoteContent(const std::string& id) const {
    const Json record = peer_->note("ann", id);
    return record.is_null() ? "<none>" : UrlGlobal::decodeUrl(record.value("content", ""));
  }

  FixedClock clock_{DateTime::local(2024, 3, 20, 10, 0, 0)};
  FakeCalendarAccount account_;
  FakeCalendarDataContext context_;
  FakeReminderService reminders_;
  std::unique_ptr<CalendarDataService> items_;
  std::unique_ptr<CalendarEventService> eventService_;
  std::unique_ptr<CalendarNoteService> noteService_;
  std::unique_ptr<SyncDataService> dataEngine_;
  std::unique_ptr<SyncEventService> eventEngine_;
  std::unique_ptr<SyncNoteService> noteEngine_;

 private:
  unsigned digits_ = 0;
  int edits_ = 0;
};

}  // namespace moravin::test
