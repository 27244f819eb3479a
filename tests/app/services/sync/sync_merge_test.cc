// Where a download meets a change made here and not yet uploaded, through the real
// engines, record boxes and the fake peer: the change here is never lost, neither to the
// download's other fields, nor to a save made while the download is taken in, nor to
// line ids each device gave on its own; and what the download brought is kept beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include "sync_engine_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

class SyncMergeTest : public test::SyncEngineFixture {
 protected:
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
  // A stored line: its id's last digit, its time stamp and its text.
  static std::string line(int n, int tsp, const std::string& text) {
    return "[id:030100000000" + std::to_string(n) + "][tsp:" + std::to_string(tsp) + "]" + text;
  }
  static std::string text(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
  }

  // A kind of record of lines as the lost-answer tests reach it, by key: another device's
  // save of it, an edit saved here (flagged), its text here and on the service, its flag.
  struct Lined {
    const char* name;
    ESyncType kind;
    const char* uploadPath;
    std::function<void(const std::string& key, const std::string& content)> putElsewhere;
    std::function<void(const std::string& key, const std::string& content)> edit;
    std::function<std::string(const std::string& key)> local, server;
    std::function<bool(const std::string& key)> flagged;
    std::function<bool(const std::string& key)> holdsUpload;  // what went up without an answer, kept
  };
  // The days of sub-account `uid`.
  Lined days(const char* name, std::int64_t uid = 0) {
    return {name, ESyncType::data, "api/data/v1/upload",
            [this, uid](const std::string& key, const std::string& content) { serverDay(key, content, uid); },
            [this, uid](const std::string& key, const std::string& content) {
              auto next = std::make_shared<ItemTable>(*day(key, uid));
              next->it_content = content;
              next->it_mtime = true;
              ASSERT_TRUE(items_->updateAndSaveItem(next));
            },
            [this, uid](const std::string& key) { return day(key, uid)->it_content.value_or(""); },
            [this, uid](const std::string& key) { return serverContent(key, uid); },
            [this, uid](const std::string& key) { return day(key, uid)->it_mtime.value_or(false); },
            [this, uid](const std::string& key) { return day(key, uid)->it_sent_id.has_value(); }};
  }
  Lined notes() {
    return {"note", ESyncType::note, "api/note/upload",
            [this](const std::string& key, const std::string& content) { serverNote(key, content); },
            [this](const std::string& key, const std::string& content) {
              auto next = std::make_shared<NoteTable>(*note(key));
              next->nt_content = content;
              next->nt_mtime = true;
              ASSERT_TRUE(noteService_->updateAndSaveNote(next));
            },
            [this](const std::string& key) { return note(key)->nt_content.value_or(""); },
            [this](const std::string& key) { return serverNoteContent(key); },
            [this](const std::string& key) { return note(key)->nt_mtime.value_or(false); },
            [this](const std::string& key) { return note(key)->nt_sent_id.has_value(); }};
  }
};

// An unsynced note here and another device's newer copy: the lines of both, and every
// other field as it was set here. A deletion here stays deleted; an edit here keeps the
// note alive against a deletion from elsewhere.
TEST_F(SyncMergeTest, AFlaggedNoteKeepsWhatWasChangedHere) {
  struct Case {
    const char* name;
    std::function<void(const std::string& id)> seed;
    std::int64_t status;
    const char* title;  // nullptr: the default "title <id>"
    std::optional<std::string> bgcolor;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"deleted here, a line added elsewhere",
       [this](const std::string& id) {
         serverNote(id, "- a\n- b");
         noteService_->deleteNote(localNote(id, "- a", 0, false));
       },
       2, nullptr, std::nullopt, {"- a", "- b"}},
      {"edited here, deleted elsewhere",
       [this](const std::string& id) {
         serverNote(id, "- a", {{"status", 2}});
         localNote(id, "- a\n- mine", 0, true);
       },
       1, nullptr, std::nullopt, {"- a", "- mine"}},
      {"title and colour set here, a line added elsewhere",
       [this](const std::string& id) {
         serverNote(id, "- a\n- b", {{"bkgnd_color", "#00FF00"}});
         auto mine = localNote(id, "- a", 0, true);
         mine->nt_title = "mine";
         mine->nt_bgcolor = "#FF0000";
         noteService_->updateAndSaveNote(mine);
       },
       1, "mine", "#FF0000", {"- a", "- b"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "note_" + std::to_string(++round);
    c.seed(id);

    ASSERT_EQ(runSync(ESyncType::note).error, ESyncError::success);

    const auto local = note(id);
    const Json server = peer_->note("ann", id);
    const std::string title = c.title != nullptr ? c.title : "title " + id;
    EXPECT_EQ(local->nt_status, c.status);
    EXPECT_EQ(server["status"], c.status);
    EXPECT_EQ(local->nt_title, title);
    EXPECT_EQ(UrlGlobal::decodeUrl(server["title"].get<std::string>()), title);
    if (c.bgcolor) {
      EXPECT_EQ(local->nt_bgcolor, c.bgcolor);
      EXPECT_EQ(server["bkgnd_color"], *c.bgcolor);
    }
    for (const std::string& line : c.lines) EXPECT_TRUE(has(local->nt_content.value_or(""), line)) << line;
    EXPECT_EQ(serverNoteContent(id), local->nt_content.value_or(""));
    EXPECT_FALSE(local->nt_mtime.value_or(true)) << "uploaded in the same run";
  }
}

// The same for a day: its colour and extras set here survive, and a line that had no id
// when each device saved it (so each gave it its own) comes out once.
TEST_F(SyncMergeTest, AFlaggedDayKeepsWhatWasChangedHereAndNoLineDoubles) {
  serverDay(dayId(1), "- a\n- b");
  auto coloured = localDay(dayId(1), "- a", 0, true);
  coloured->it_bgcolor = "#FF0000";
  coloured->it_appinfo = "{\"k\":1}";
  items_->updateAndSaveItem(coloured);

  // "line 0" was stored without an id on both devices; each stamped it on its own save.
  serverDay(dayId(2), "[id:0302000000001][tsp:90]line 0\n[id:0302000000002][tsp:90]three");
  localDay(dayId(2), "[id:0301000000001][tsp:100]line 0\n[id:0301000000002][tsp:100]four", 0, true);

  ASSERT_EQ(runSync(ESyncType::data).error, ESyncError::success);

  const auto first = day(dayId(1));
  EXPECT_EQ(first->it_bgcolor, "#FF0000");
  EXPECT_EQ(first->it_appinfo, "{\"k\":1}");
  EXPECT_TRUE(has(first->it_content.value_or(""), "- b"));
  const Json server = peer_->dayItem("ann", dayId(1));
  EXPECT_EQ(server["sBgColor"], "#FF0000");
  EXPECT_EQ(UrlGlobal::decodeUrl(server["sAppInfo"].get<std::string>()), "{\"k\":1}");

  const std::string second = day(dayId(2))->it_content.value_or("");
  EXPECT_EQ(count(second, "line 0"), 1) << second;
  EXPECT_TRUE(has(second, "three"));
  EXPECT_TRUE(has(second, "four"));
  EXPECT_EQ(serverContent(dayId(2)), second);
}

// A page is taken in over several turns and written at its end. A day card or a note
// editor that held the older copy saves in between: its save is kept, the download is
// merged into it, both are on the disk, and the next run takes both to the server.
TEST_F(SyncMergeTest, ASaveWhileADownloadedPageIsTakenInTakesTheDownloadIn) {
  struct Case {
    const char* name;
    ESyncType kind;
    std::function<void()> seedServer;
    std::function<bool()> staged;
    std::function<void()> save;
    std::function<std::string()> local, onDisk, server;
    std::function<bool()> flagged;
  };
  const std::string dayKey = dayId(1);
  const Case cases[] = {
      {"day", ESyncType::data, [&] { serverDay(dayKey, "- theirs"); }, [&] { return day(dayKey) != nullptr; },
       [&] { localDay(dayKey, "- mine", 0, true); }, [&] { return day(dayKey)->it_content.value_or(""); },
       [&] {
         const auto kept = HiveDb::itemTable()->get(CalendarDataService::ownedKey(*day(dayKey), "mid-1"));
         return kept ? kept->it_content.value_or("") : "<none>";
       },
       [&] { return serverContent(dayKey); }, [&] { return day(dayKey)->it_mtime.value_or(false); }},
      {"note", ESyncType::note, [&] { serverNote("note_s", "- theirs"); }, [&] { return note("note_s") != nullptr; },
       [&] { localNote("note_s", "- mine", 0, true); }, [&] { return note("note_s")->nt_content.value_or(""); },
       [&] {
         const auto kept = HiveDb::noteTable()->get("note_s");
         return kept ? kept->nt_content.value_or("") : "<none>";
       },
       [&] { return serverNoteContent("note_s"); }, [&] { return note("note_s")->nt_mtime.value_or(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.seedServer();
    const std::size_t before = completions().size();
    sync_->needSync(c.kind, true);
    ASSERT_TRUE(test::pumpUntil(c.staged));
    ASSERT_EQ(completions().size(), before) << "the page is still being taken in";
    c.save();
    ASSERT_TRUE(waitForCompletions(before + 1));
    EXPECT_EQ(completions().back().error, ESyncError::success);

    for (const std::string& text : {c.local(), c.onDisk()}) {
      EXPECT_TRUE(has(text, "- mine")) << text;
      EXPECT_TRUE(has(text, "- theirs")) << text;
    }
    EXPECT_TRUE(c.flagged());

    EXPECT_EQ(runSync(c.kind).error, ESyncError::success);
    EXPECT_EQ(c.server(), c.local());
    EXPECT_TRUE(has(c.server(), "- mine"));
    EXPECT_TRUE(has(c.server(), "- theirs"));
    EXPECT_FALSE(c.flagged());
  }
}


// A day or a note saved again while its upload is on its way: the confirmation leaves the
// second edit flagged, made from what went up. Another device then changes a line that
// went up and deletes another: after the next run each line stands once, the deleted one
// stays deleted, and the second edit is kept, here and on the server.
TEST_F(SyncMergeTest, ASaveWhileTheUploadIsOnItsWayIsMergedAgainstWhatWentUp) {
  const std::string sent = "[id:0301000000001][tsp:100]Rye bread\n[id:0301000000002][tsp:100]Butter";
  const std::string saved = sent + "\n[id:0301000000003][tsp:110]Eggs";
  const std::string theirs = "[id:0301000000001][tsp:120]Rye bread, sliced";
  struct Case {
    const char* name;
    ESyncType kind;
    const char* uploadPath;
    std::function<void()> seed;        // the first edit, flagged
    std::function<void()> saveAgain;   // an editor's save of the flagged copy
    std::function<void()> elsewhere;   // the other device's edit of what went up
    std::function<std::string()> local, server;
  };
  const std::string dayKey = dayId(5);
  const std::string noteKey = "note_again";
  const Case cases[] = {
      {"day", ESyncType::data, "api/data/v1/upload", [&] { localDay(dayKey, sent, 0, true); },
       [&] {
         auto next = std::make_shared<ItemTable>(*day(dayKey));
         next->it_content = saved;
         ASSERT_TRUE(items_->updateAndSaveItem(next));
       },
       [&] { serverDay(dayKey, theirs); }, [&] { return day(dayKey)->it_content.value_or(""); },
       [&] { return serverContent(dayKey); }},
      {"note", ESyncType::note, "api/note/upload", [&] { localNote(noteKey, sent, 0, true); },
       [&] {
         auto next = std::make_shared<NoteTable>(*note(noteKey));
         next->nt_content = saved;
         ASSERT_TRUE(noteService_->updateAndSaveNote(next));
       },
       [&] { serverNote(noteKey, theirs); }, [&] { return note(noteKey)->nt_content.value_or(""); },
       [&] { return serverNoteContent(noteKey); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.seed();
    test::Fault hold;
    hold.hold = true;
    cloud_.fault(c.uploadPath, hold, 1);
    const std::size_t before = completions().size();
    sync_->needSync(c.kind, true);
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount(c.uploadPath) == 1; }));
    c.saveAgain();
    cloud_.release(c.uploadPath);
    ASSERT_TRUE(waitForCompletions(before + 1));
    ASSERT_EQ(completions().back().error, ESyncError::success);

    c.elsewhere();
    ASSERT_EQ(runSync(c.kind).error, ESyncError::success);

    for (const std::string& text : {c.local(), c.server()}) {
      EXPECT_EQ(count(text, "Rye bread"), 1) << text;
      EXPECT_EQ(count(text, "Rye bread, sliced"), 1) << text;
      EXPECT_EQ(count(text, "Eggs"), 1) << text;
      EXPECT_FALSE(has(text, "Butter")) << text;
    }
    EXPECT_EQ(c.server(), c.local());
  }
}


// An upload the service stored but whose answer never came back (the connection dropped
// after the service had it): "Bread" became "Bread rye" here and went up; then, before the
// next run, "Bread rye" is edited again, or deleted. The next run must not take the
// service's copy, this device's own upload, for another device's edit: the line stands
// once as last typed, or stays deleted, here and on the service. The same after a
// restart between, with another device's change of another line meanwhile, and with the
// answer lost twice in a row, and with a long line that makes the kept versions more than
// a reply may hold. The same when the lost request reaches a busy service only later: once
// the edit again goes up, before the service reads that or while it merges it, or after
// the next upload was lost on its way too, with another device's change of another line
// just before or after it; the program asked about it before it sent again, so it is
// refused and changes nothing. An upload the service did not store is sent again, and
// another device's change meanwhile still counts against what the service held.
TEST_F(SyncMergeTest, AnUploadWhoseAnswerWasLostIsNotTakenForAnotherDevicesEdit) {
  const std::string milk = line(2, 100, "Milk");
  const std::string eggs = line(3, 100, "Eggs");
  const std::string eggsSix = line(3, 130, "Eggs 6");
  const std::string first = text({line(1, 100, "Bread"), milk, eggs});
  const std::string sent = text({line(1, 110, "Bread rye"), milk, eggs});
  const std::string sliced = text({line(1, 120, "Bread rye sliced"), milk, eggs});
  const std::string thin = text({line(1, 125, "Bread rye sliced thin"), milk, eggs});
  const std::string deleted = text({milk, eggs});

  // When the upload whose answer was lost reaches the service: at once, or only once the
  // edit again came, before it reads it or while it merges it, or only after the next
  // upload was lost on its way too.
  enum class Late { no, beforeRead, whileMerged, afterNextLoss };
  struct Row {
    const char* name;
    bool stored = true;      // the upload whose answer was lost reached the service
    Late late = Late::no;
    bool restart = false;    // the program starts again after each loss
    bool elsewhere = false;  // another device changes "Eggs" after the loss
    bool elsewhereFirst = false;  // (late) that change comes before the service stored the upload
    bool twice = false;      // the next upload's answer is lost too
    bool deletes = false;    // the edit again deletes the line instead
    bool large = false;      // a long line: the kept versions together overflow a reply
  };
  const Row rows[] = {
      {.name = "edited again"},
      {.name = "deleted", .deletes = true},
      {.name = "deleted after a restart", .restart = true, .deletes = true},
      {.name = "edited again, another line changed elsewhere meanwhile", .elsewhere = true},
      {.name = "edited again, the kept versions more than a reply holds", .large = true},
      {.name = "lost twice in a row, a restart after each", .restart = true, .twice = true},
      {.name = "not stored, another line changed elsewhere meanwhile", .stored = false, .elsewhere = true},
      {.name = "stored late, before the edit again is read", .late = Late::beforeRead},
      {.name = "stored late, before the edit again is read, after a restart",
       .late = Late::beforeRead,
       .restart = true},
      {.name = "stored late, while the edit again is merged", .late = Late::whileMerged},
      {.name = "stored late, another line changed elsewhere after it", .late = Late::beforeRead, .elsewhere = true},
      {.name = "stored late, another line changed elsewhere before it",
       .late = Late::beforeRead,
       .elsewhere = true,
       .elsewhereFirst = true},
      {.name = "stored late, after the next upload was lost on its way", .late = Late::afterNextLoss, .twice = true},
  };
  const Lined kinds[] = {days("day"), notes()};
  int round = 0;
  for (const Lined& k : kinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(k.name) + ": " + row.name);
      ++round;
      const std::string key = k.kind == ESyncType::data ? dayId(40 + round) : "note_lost_" + std::to_string(round);
      // Every version of a large record carries a 20 KB line: two of them are more than
      // the lowered reply cap, one is not.
      const std::string tail = row.large ? "\n" + line(4, 100, std::string(20u << 10, 'y')) : "";
      if (row.large) {
        BaseClient::Config config;
        config.maxReplyBytes = 32u << 10;
        BaseClient::init(config);
      }
      k.putElsewhere(key, first + tail);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      // One run whose upload answer never comes back.
      const auto lose = [&](const std::string& content) {
        k.edit(key, content);
        test::Fault drop;
        drop.drop = true;
        drop.applyBeforeDrop = row.stored && row.late == Late::no;
        cloud_.fault(k.uploadPath, drop, 1);
        ASSERT_EQ(runSync(k.kind).error, ESyncError::serverError);
        ASSERT_EQ(k.server(key) == content, drop.applyBeforeDrop);
        if (row.restart) restart();
      };

      lose(sent + tail);
      // Made from what the service held when it came. An upload stored late never is: the
      // program asked whether it was stored before it sent again, which refused it for good.
      const bool held = row.stored && row.late == Late::no;
      const std::string elsewhere = text({line(1, held ? 110 : 100, held ? "Bread rye" : "Bread"), milk, eggsSix});
      if (row.elsewhere && row.late == Late::no) k.putElsewhere(key, elsewhere);
      // The service took the upload in but is done with it only now (the program heard
      // nothing: here the connection dropped; its wait running out ends the same).
      auto storedLate = std::make_shared<std::atomic<bool>>(false);
      std::function<void()> storeLate;
      if (row.late != Late::no) {
        const test::FakeRequest lost = cloud_.requestsTo(k.uploadPath).back();
        storeLate = [this, &k, key, lost, elsewhere, row, storedLate] {
          if (storedLate->exchange(true)) return;
          if (row.elsewhere && row.elsewhereFirst) k.putElsewhere(key, elsewhere);
          const std::string before = k.server(key);
          EXPECT_EQ(Json::parse(peer_->handle(lost).body).value("result", 0), 1);
          EXPECT_EQ(k.server(key), before) << "refused: the program asked about it first";
          if (row.elsewhere && !row.elsewhereFirst) k.putElsewhere(key, elsewhere);
        };
        if (row.late == Late::beforeRead) {
          peer_->beforeNext(k.uploadPath, storeLate);
        } else if (row.late == Late::whileMerged) {
          peer_->onMerged(storeLate);
        }
      }
      if (row.twice) lose(sliced);
      if (row.late == Late::afterNextLoss) storeLate();
      k.edit(key, (row.deletes ? deleted : row.twice ? thin : sliced) + tail);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      if (row.late != Late::no) {
        peer_->onMerged(nullptr);
        ASSERT_TRUE(*storedLate);
        // What the service merged is fetched at the next run.
        ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      }
      BaseClient::init(BaseClient::Config{});

      const std::string local = k.local(key);
      EXPECT_EQ(k.server(key), local);
      EXPECT_FALSE(k.flagged(key));
      EXPECT_EQ(count(local, "Bread"), row.deletes ? 0 : 1) << local;
      if (!row.deletes) EXPECT_TRUE(has(local, row.twice ? "Bread rye sliced thin" : "Bread rye sliced")) << local;
      // Each upload of the record went with an id of its own.
      const std::string wire = k.kind == ESyncType::data ? key + "-0" : key;
      std::vector<std::string> ids;
      for (const test::FakeRequest& r : cloud_.requestsTo(k.uploadPath)) {
        const Json uploadIds = r.json().value("upload_ids", Json::object());
        if (uploadIds.contains(wire)) ids.push_back(uploadIds[wire].get<std::string>());
      }
      EXPECT_EQ(ids.size(), row.twice ? 3u : 2u);
      EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "an id went with two uploads";
      EXPECT_EQ(count(local, "Milk"), 1) << local;
      EXPECT_EQ(count(local, "Eggs"), 1) << local;
      EXPECT_EQ(has(local, "Eggs 6"), row.elsewhere) << local;
    }
  }
}

// An upload the service stored, its answer lost; meanwhile another device changes another
// line (once, or 21 times: the service keeps 20 versions, so none of them holds the upload
// any more); then the line is edited again here, or deleted. The service's word on that
// upload decides, and may itself be lost: the record then waits, neither merged nor sent,
// while another record's edit goes up, and the next run settles it. Each ends with the
// line once as last typed, or deleted, and the other device's change standing, here and
// on the service; for a day of a sub-account too.
TEST_F(SyncMergeTest, AnUploadWhoseAnswerWasLostCountsOnceWhateverBecomesOfTheQuestion) {
  const std::string milk = line(2, 100, "Milk");
  const std::string eggs = line(3, 100, "Eggs");
  const std::string first = text({line(1, 100, "Bread"), milk, eggs});
  const std::string sent = text({line(1, 110, "Bread rye"), milk, eggs});
  const std::string sliced = text({line(1, 120, "Bread rye sliced"), milk, eggs});
  const std::string deleted = text({milk, eggs});
  // Another device's save of what the service held after the upload: "Eggs" changed.
  const auto elsewhere = [&](int n) {
    return text({line(1, 110, "Bread rye"), milk, line(3, 130 + n, "Eggs " + std::to_string(n))});
  };
  // The request that asks the service about the lost upload.
  const std::string queryPath = "api/sync/v1/receipts";

  struct Row {
    const char* name;
    bool queryLost;  // the first question about the lost upload gets no answer
    int saves;       // the other device's saves meanwhile
    bool deletes;    // the edit again deletes the line
  };
  const Row rows[] = {
      {"the question not answered, edited again", true, 1, false},
      {"the question not answered, deleted", true, 1, true},
      {"its version pruned by 21 saves elsewhere, edited again", false, 21, false},
      {"its version pruned by 21 saves elsewhere, deleted", false, 21, true},
  };
  const Lined kinds[] = {days("day"), days("a sub-account's day", 3), notes()};
  int round = 0;
  for (const Lined& k : kinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(k.name) + ": " + row.name);
      ++round;
      const bool isDay = k.kind == ESyncType::data;
      const std::string key = isDay ? dayId(80 + round) : "note_asked_" + std::to_string(round);
      const std::string other = isDay ? dayId(120 + round) : "note_beside_" + std::to_string(round);
      k.putElsewhere(key, first);
      k.putElsewhere(other, "- a");
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      k.edit(key, sent);
      test::Fault drop;
      drop.drop = true;
      drop.applyBeforeDrop = true;
      cloud_.fault(k.uploadPath, drop, 1);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::serverError);
      ASSERT_EQ(k.server(key), sent);

      for (int n = 1; n <= row.saves; ++n) k.putElsewhere(key, elsewhere(n));
      const std::string theirs = elsewhere(row.saves);
      const std::string mine = row.deletes ? deleted : sliced;
      k.edit(key, mine);
      k.edit(other, "- a\n- b");

      if (row.queryLost) {
        test::Fault unanswered;
        unanswered.status = 503;
        cloud_.fault(queryPath, unanswered, 1);
        EXPECT_EQ(runSync(k.kind).error, ESyncError::serverError) << "a record waited";
        // The record waited: neither merged with the download nor sent; the other went up.
        EXPECT_EQ(k.local(key), mine);
        EXPECT_TRUE(k.flagged(key));
        EXPECT_EQ(k.server(key), theirs);
        EXPECT_EQ(k.server(other), "- a\n- b");
      }
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      const std::string local = k.local(key);
      EXPECT_EQ(k.server(key), local);
      EXPECT_FALSE(k.flagged(key));
      EXPECT_EQ(count(local, "Bread"), row.deletes ? 0 : 1) << local;
      if (!row.deletes) EXPECT_TRUE(has(local, "Bread rye sliced")) << local;
      EXPECT_EQ(count(local, "Milk"), 1) << local;
      EXPECT_EQ(count(local, "Eggs"), 1) << local;
      EXPECT_TRUE(has(local, "Eggs " + std::to_string(row.saves))) << local;
      EXPECT_EQ(k.server(other), "- a\n- b");
    }
  }
}

// A service from before upload receipts answers the question about a lost upload 404: the
// upload held here stays (neither merged, dropped nor sent again) and each run says that the
// service is older than the program. Once the service can answer, the upload counts once.
TEST_F(SyncMergeTest, AServiceWithoutReceiptsKeepsTheHeldUploadAndSaysItIsOlder) {
  const Lined kinds[] = {days("day"), notes()};
  for (const Lined& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string key = k.kind == ESyncType::data ? dayId(300) : "note_older_service";
    k.putElsewhere(key, "- a");
    ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
    k.edit(key, "- a\n- b");
    test::Fault lost;
    lost.drop = true;
    lost.applyBeforeDrop = true;
    cloud_.fault(k.uploadPath, lost, 1);
    ASSERT_EQ(runSync(k.kind).error, ESyncError::serverError);
    ASSERT_EQ(k.server(key), "- a\n- b");
    const std::size_t uploads = cloud_.requestsTo(k.uploadPath).size();

    test::Fault older;
    older.status = 404;
    cloud_.fault("api/sync/v1/receipts", older);
    for (int run = 0; run < 2; ++run) {
      const SyncResult result = runSync(k.kind);
      EXPECT_EQ(result.error, ESyncError::serviceOutdated);
      EXPECT_TRUE(result.showTip);
    }
    EXPECT_EQ(cloud_.requestsTo(k.uploadPath).size(), uploads) << "sent again without an answer";
    EXPECT_TRUE(k.holdsUpload(key));
    EXPECT_TRUE(k.flagged(key));
    EXPECT_EQ(k.local(key), "- a\n- b");

    cloud_.clearFaults();
    ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
    EXPECT_EQ(cloud_.requestsTo(k.uploadPath).size(), uploads) << "the receipt answers it";
    EXPECT_FALSE(k.holdsUpload(key));
    EXPECT_FALSE(k.flagged(key));
    EXPECT_EQ(k.server(key), "- a\n- b");
  }
}

// A service from before upload receipts stores an upload (or never gets it) and its answer
// is lost; the record is edited again here, or not, while a run alone meets that service
// (and says so, with no tip asked for); then the service is replaced by one that keeps
// receipts, on the same store. It has no receipt for the upload and cannot say it was not
// stored: the upload is settled by the versions the older service kept (a record whose
// question about that goes unanswered waits, neither merged nor sent). The record ends as
// last typed here and on the service, each line once (beside another device's line
// changed meanwhile), and is sent again only when it changed since or never arrived.
TEST_F(SyncMergeTest, AnUploadAnOlderServiceStoredCountsOnceAfterTheServiceIsReplaced) {
  // Each round meets an older service of a store of its own, synced from the start.
  const auto olderService = [this] {
    peer_ = std::make_unique<test::FakeSyncPeer>(cloud_, 2, test::FakeSyncPeer::Receipts::none);
    peer_->addAccount("sid=ann", "ann");
    for (const char* key : {SyncDataService::kTimestampKey, SyncEventService::kTimestampKey,
                            SyncNoteService::kTimestampKey}) {
      store(key, 0);
    }
  };
  const auto serverTitle = [this](const std::string& id) {
    const Json record = peer_->event("ann", id);
    return record.is_null() ? std::string("<none>") : UrlGlobal::decodeUrl(record.value("e_contents", ""));
  };
  const Lined events{"event", ESyncType::event, "api/event/v1/upload",
                     [this](const std::string& key, const std::string& content) { serverEvent(key, content); },
                     [this](const std::string& key, const std::string& content) {
                       auto next = std::make_shared<EventTable>(*event(key));
                       next->ev_content = content;
                       next->ev_mtime = true;
                       ASSERT_TRUE(eventService_->updateAndSaveEvent(next));
                     },
                     [this](const std::string& key) { return event(key)->ev_content.value_or(""); },
                     serverTitle,
                     [this](const std::string& key) { return event(key)->ev_mtime.value_or(false); },
                     [this](const std::string& key) { return event(key)->ev_sent_id.has_value(); }};
  const Lined kinds[] = {days("day"), notes(), events};
  struct Row {
    const char* name;
    bool stored;       // the older service stored the upload before its answer was lost
    bool editedAgain;  // the record was edited again here before the service was replaced
    bool elsewhere;    // another device changed another line after the upload (days, notes)
    bool secondLost = false;  // the question that sends back what went up is not answered first
  };
  const Row rows[] = {
      {"stored, edited again", true, true, false},
      {"stored, no edit since", true, false, false},
      {"never arrived, edited again", false, true, false},
      {"stored, another line changed elsewhere, edited again", true, true, true},
      {"stored, edited again, the question with what went up not answered first", true, true, false, true},
  };
  // Lines for days and notes; an event's title is one line of its own words.
  const std::string first = text({line(1, 100, "Bread"), line(2, 100, "Milk"), line(3, 100, "Eggs")});
  const std::string sent = text({line(1, 110, "Bread rye"), line(2, 100, "Milk"), line(3, 100, "Eggs")});
  const std::string sliced = text({line(1, 120, "Bread rye sliced"), line(2, 100, "Milk"), line(3, 100, "Eggs")});
  int round = 0;
  for (const Row& row : rows) {
    for (const Lined& k : kinds) {
      SCOPED_TRACE(std::string(k.name) + ": " + row.name);
      olderService();
      const bool isEvent = k.kind == ESyncType::event;
      if (isEvent && row.elsewhere) continue;  // an event's title is one line
      ++round;
      const std::string key = k.kind == ESyncType::data ? dayId(400 + round)
                              : isEvent                 ? "event-20240304-100000-04" + std::to_string(round) + "-0"
                                                        : "note_replaced_" + std::to_string(round);
      const std::string firstText = isEvent ? "Lunch" : first;
      const std::string sentText = isEvent ? "Lunch with Ann" : sent;
      const std::string eggsElsewhere = line(3, 130, "Eggs six");
      std::string lastText = row.editedAgain ? (isEvent ? "Lunch with Ann at noon" : sliced) : sentText;
      k.putElsewhere(key, firstText);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      k.edit(key, sentText);
      test::Fault lost;
      lost.drop = true;
      lost.applyBeforeDrop = row.stored;
      cloud_.fault(k.uploadPath, lost, 1);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::serverError);
      ASSERT_EQ(k.server(key), row.stored ? sentText : firstText);
      if (row.elsewhere) {
        k.putElsewhere(key, text({line(1, 110, "Bread rye"), line(2, 100, "Milk"), eggsElsewhere}));
        ASSERT_EQ(runSync(k.kind).error, ESyncError::serviceOutdated) << "the held upload waits";
      }
      if (row.editedAgain) k.edit(key, lastText);
      // Merged on the service with the other device's line, and fetched by the next run.
      if (row.elsewhere) lastText = text({line(1, 120, "Bread rye sliced"), line(2, 100, "Milk"), eggsElsewhere});

      // A run of its own, with no tip asked for, meets the older service: it says so.
      const std::size_t before = completions().size();
      sync_->needSync(k.kind, false);
      ASSERT_TRUE(waitForCompletions(before + 1));
      settle();
      EXPECT_EQ(completions().back().error, ESyncError::serviceOutdated);
      EXPECT_TRUE(k.holdsUpload(key));

      peer_->replaceService();
      const std::size_t uploads = cloud_.requestsTo(k.uploadPath).size();
      if (row.secondLost) {
        test::Fault unanswered;
        unanswered.status = 503;
        unanswered.skip = 1;
        cloud_.fault("api/sync/v1/receipts", unanswered, 1);
        const std::size_t questions = cloud_.requestsTo("api/sync/v1/receipts").size();
        EXPECT_EQ(runSync(k.kind).error, ESyncError::serverError) << "the record waited";
        const auto asked = cloud_.requestsTo("api/sync/v1/receipts");
        ASSERT_EQ(asked.size(), questions + 2);
        EXPECT_TRUE(asked.back().json().contains("sent")) << "the unanswered one sent back what went up";
        EXPECT_TRUE(k.holdsUpload(key));
        EXPECT_TRUE(k.flagged(key));
        EXPECT_EQ(k.local(key), lastText);
        EXPECT_EQ(k.server(key), sentText) << "not sent while it waits";
      }
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      if (row.elsewhere) ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      const std::string local = k.local(key);
      EXPECT_EQ(local, lastText);
      EXPECT_EQ(k.server(key), lastText);
      EXPECT_FALSE(k.flagged(key));
      EXPECT_FALSE(k.holdsUpload(key));
      const bool sendsAgain = row.editedAgain || !row.stored;
      EXPECT_EQ(cloud_.requestsTo(k.uploadPath).size(), uploads + (sendsAgain ? 1 : 0));
      if (!isEvent) {
        EXPECT_EQ(count(local, "Bread"), 1) << local;
        EXPECT_EQ(count(local, "Milk"), 1) << local;
        EXPECT_EQ(count(local, "Eggs"), 1) << local;
      }
    }
  }
}

// A day or a note stored by a build that kept the text of an unanswered upload without an
// id: the service cannot be asked about it, so it is an unsent edit like any other. The
// run neither waits for it nor asks about it (a question naming no id would be refused
// with the others of its page), and its edit goes up with an id of its own.
TEST_F(SyncMergeTest, AnUploadKeptWithoutAnIdIsAnUnsentEditLikeAnyOther) {
  struct Kind {
    const char* name;
    ESyncType kind;
    const char* uploadPath;
    std::function<void(const std::string& key)> seed;  // on the server and here, synced
    std::function<void(const std::string& key)> keepWithoutId;  // stored as that build stored it
    std::function<std::string(const std::string& key)> local, server;
    std::function<bool(const std::string& key)> holdsUpload;
  };
  const Kind kinds[] = {
      {"day", ESyncType::data, "api/data/v1/upload", [&](const std::string& key) { serverDay(key, "- a"); },
       [&](const std::string& key) {
         auto edited = std::make_shared<ItemTable>(*day(key));
         edited->it_content = "- a\n- b";
         edited->it_mtime = true;
         edited->it_synced = "- a";
         edited->it_sent = SyncDataService::uploadText(*edited, "device");
         ASSERT_TRUE(HiveDb::itemTable()->put(CalendarDataService::ownedKey(*edited, "mid-1"), edited).isOk());
         items_->initCalendarDataService();
       },
       [&](const std::string& key) { return day(key)->it_content.value_or(""); },
       [&](const std::string& key) { return serverContent(key); },
       [&](const std::string& key) { return day(key)->it_sent || day(key)->it_sent_id; }},
      {"note", ESyncType::note, "api/note/upload", [&](const std::string& key) { serverNote(key, "- a"); },
       [&](const std::string& key) {
         auto edited = std::make_shared<NoteTable>(*note(key));
         edited->nt_content = "- a\n- b";
         edited->nt_mtime = true;
         edited->nt_synced = "- a";
         edited->nt_sent = SyncNoteService::uploadText(*edited);
         ASSERT_TRUE(HiveDb::noteTable()->put(key, edited).isOk());
         noteService_->initCalendarNoteService();
       },
       [&](const std::string& key) { return note(key)->nt_content.value_or(""); },
       [&](const std::string& key) { return serverNoteContent(key); },
       [&](const std::string& key) { return note(key)->nt_sent || note(key)->nt_sent_id; }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string key = k.kind == ESyncType::data ? dayId(200) : "note_without_id";
    k.seed(key);
    ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
    k.keepWithoutId(key);
    cloud_.clearRequests();

    ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

    EXPECT_TRUE(cloud_.requestsTo("api/sync/v1/receipts").empty());
    const auto uploads = cloud_.requestsTo(k.uploadPath);
    ASSERT_EQ(uploads.size(), 1u);
    const std::string wire = k.kind == ESyncType::data ? key + "-0" : key;
    EXPECT_TRUE(uploads[0].json()["upload_ids"].contains(wire));
    EXPECT_EQ(k.local(key), "- a\n- b");
    EXPECT_EQ(k.server(key), "- a\n- b");
    EXPECT_FALSE(k.holdsUpload(key));
  }
}

// An event renamed here, its upload stored, the answer lost; another device renames it
// later. This device comes back with no edit of it, or after the question about its upload
// went unanswered once, or with its start moved since: the other device's rename stands,
// here and on the service, and a move made here stands beside it.
TEST_F(SyncMergeTest, AnEventWhoseAnswerWasLostDoesNotRevertAnotherDevicesLaterChange) {
  struct Row {
    const char* name;
    bool queryLost;  // the first question about the lost upload gets no answer
    bool moved;      // its start moved here after the loss
  };
  const Row rows[] = {
      {"no edit since", false, false},
      {"the question not answered first", true, false},
      {"its start moved here since", false, true},
  };
  const std::string movedStart = "2024-03-06T00:00:00.000+0800";
  const auto serverTitle = [this](const std::string& id) {
    const Json record = peer_->event("ann", id);
    return record.is_null() ? std::string("<none>") : UrlGlobal::decodeUrl(record.value("e_contents", ""));
  };
  const auto edit = [this](const std::string& id, const std::function<void(EventTable&)>& change) {
    auto next = std::make_shared<EventTable>(*event(id));
    change(*next);
    next->ev_mtime = true;
    ASSERT_TRUE(eventService_->updateAndSaveEvent(next));
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "event-20240304-100000-00" + std::to_string(++round) + "-0";
    const std::string other = "event-20240304-110000-00" + std::to_string(round) + "-0";
    serverEvent(id, "Lunch one");
    serverEvent(other, "Tea");
    ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);

    edit(id, [](EventTable& e) { e.ev_content = "Lunch one A"; });
    test::Fault drop;
    drop.drop = true;
    drop.applyBeforeDrop = true;
    cloud_.fault("api/event/v1/upload", drop, 1);
    ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::serverError);
    ASSERT_EQ(serverTitle(id), "Lunch one A");

    serverEvent(id, "Lunch one B");
    if (row.moved) edit(id, [&](EventTable& e) { e.ev_start_date = movedStart; });
    edit(other, [](EventTable& e) { e.ev_content = "Tea at four"; });

    if (row.queryLost) {
      test::Fault unanswered;
      unanswered.status = 503;
      cloud_.fault("api/sync/v1/receipts", unanswered, 1);
      EXPECT_EQ(runSync(ESyncType::event).error, ESyncError::serverError) << "a record waited";
      EXPECT_EQ(serverTitle(id), "Lunch one B") << "not sent while it waits";
      EXPECT_EQ(serverTitle(other), "Tea at four") << "the rest goes on";
    }
    ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);
    // The move went up and was merged with the rename: the merge comes down next.
    if (row.moved) ASSERT_EQ(runSync(ESyncType::event).error, ESyncError::success);

    const auto local = event(id);
    EXPECT_EQ(local->ev_content, "Lunch one B");
    EXPECT_EQ(serverTitle(id), "Lunch one B");
    EXPECT_FALSE(local->ev_mtime.value_or(false));
    if (row.moved) {
      EXPECT_EQ(local->ev_start_date, movedStart);
      EXPECT_EQ(peer_->event("ann", id).value("e_start", ""), movedStart);
    }
    EXPECT_EQ(serverTitle(other), "Tea at four");
  }
}

// A day or a note flagged as changed here without the base its edit was made from, as a
// record stored before bases were kept loads: "Buy milk" became "Buy milk and eggs" here,
// "Buy oat milk" elsewhere, which also deleted "Water plants". The run merges against the
// version the edit was made from, asked of the service by its server time: both edits of
// the line stay and the deletion too, also when all the kept versions together are more
// than a reply may hold. When the service no longer keeps that version, or does not
// answer the look-up, every line of both sides stays. Either way the run goes on, and
// another record's edit goes up.
TEST_F(SyncMergeTest, AFlaggedRecordWithoutABaseIsMergedAgainstTheVersionItWasMadeFrom) {
  const std::string first = "[id:0301000000001][tsp:100]Buy milk\n[id:0301000000002][tsp:100]Water plants";
  const std::string mine = "[id:0301000000001][tsp:150]Buy milk and eggs\n[id:0301000000002][tsp:100]Water plants";
  const std::string theirs = "[id:0301000000001][tsp:200]Buy oat milk";
  struct Row {
    const char* name;
    bool kept;          // the version the edit was made from is still kept
    bool overCap;       // every kept version together is more than a reply may hold
    bool lookupFails;   // the service does not answer the look-up
  };
  const Row rows[] = {
      {"its version kept", true, false, false},
      {"its version no longer kept", false, false, false},
      {"its versions over the reply cap", true, true, false},
      {"the look-up not answered", true, false, true},
  };
  struct Kind {
    const char* name;
    ESyncType kind;
    const char* downloadPath;
    std::function<void(const std::string& key, const std::string& content)> putElsewhere;
    std::function<void(const std::string& key)> editWithoutBase;  // stored as an older version stored it
    std::function<void(const std::string& key, const std::string& content)> edit;  // saved here, with its base
    std::function<std::string(const std::string& key)> local, server;
  };
  const Kind kinds[] = {
      {"day", ESyncType::data, "api/data/v2/download",
       [&](const std::string& key, const std::string& content) { serverDay(key, content); },
       [&](const std::string& key) {
         auto edited = std::make_shared<ItemTable>(*day(key));
         edited->it_content = mine;
         edited->it_mtime = true;
         edited->it_synced.reset();
         ASSERT_TRUE(HiveDb::itemTable()->put(CalendarDataService::ownedKey(*edited, "mid-1"), edited).isOk());
         items_->initCalendarDataService();
       },
       [&](const std::string& key, const std::string& content) {
         auto next = std::make_shared<ItemTable>(*day(key));
         next->it_content = content;
         next->it_mtime = true;
         ASSERT_TRUE(items_->updateAndSaveItem(next));
       },
       [&](const std::string& key) { return day(key)->it_content.value_or(""); },
       [&](const std::string& key) { return serverContent(key); }},
      {"note", ESyncType::note, "api/note/download",
       [&](const std::string& key, const std::string& content) { serverNote(key, content); },
       [&](const std::string& key) {
         auto edited = std::make_shared<NoteTable>(*note(key));
         edited->nt_content = mine;
         edited->nt_mtime = true;
         edited->nt_synced.reset();
         ASSERT_TRUE(HiveDb::noteTable()->put(key, edited).isOk());
         noteService_->initCalendarNoteService();
       },
       [&](const std::string& key, const std::string& content) {
         auto next = std::make_shared<NoteTable>(*note(key));
         next->nt_content = content;
         next->nt_mtime = true;
         ASSERT_TRUE(noteService_->updateAndSaveNote(next));
       },
       [&](const std::string& key) { return note(key)->nt_content.value_or(""); },
       [&](const std::string& key) { return serverNoteContent(key); }},
  };
  // The drafts other devices saved between: 18 of them (the version of the edit is still
  // kept, one of 20) hold 4 KB each, more than the lowered reply cap, under which one
  // version stays far.
  constexpr std::size_t kReplyCap = 32u << 10;
  const std::string filler = "\n[id:0302000000002][tsp:100]" + std::string(4u << 10, 'x');
  int round = 0;
  for (const Kind& k : kinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(k.name) + ", " + row.name);
      ++round;
      const std::string key = k.kind == ESyncType::data ? dayId(10 + round) : "note_nobase_" + std::to_string(round);
      const std::string other = k.kind == ESyncType::data ? dayId(60 + round) : "note_other_" + std::to_string(round);
      k.putElsewhere(key, first);
      k.putElsewhere(other, "- a");
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      k.editWithoutBase(key);
      k.edit(other, "- a\n- b");
      const int drafts = !row.kept ? 20 : row.overCap ? 18 : 0;
      for (int i = 0; i < drafts; ++i) {
        k.putElsewhere(key, first + "\n[id:0302000000001][tsp:100]draft " + std::to_string(i) + (row.overCap ? filler : ""));
      }
      k.putElsewhere(key, theirs);
      if (row.overCap) {
        BaseClient::Config config;
        config.maxReplyBytes = kReplyCap;
        BaseClient::init(config);
      }
      if (row.lookupFails) {
        test::Fault failed;
        failed.status = 500;
        cloud_.fault(k.downloadPath, failed, 1);  // the first one asks for the version
      }

      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);
      BaseClient::init(BaseClient::Config{});

      const std::string local = k.local(key);
      EXPECT_EQ(count(local, "Buy milk and eggs"), 1) << local;
      EXPECT_EQ(count(local, "Buy oat milk"), 1) << local;
      EXPECT_EQ(count(local, "Water plants"), row.kept && !row.lookupFails ? 0 : 1) << local;
      EXPECT_FALSE(has(local, "draft")) << local;
      EXPECT_EQ(k.server(key), local);
      EXPECT_EQ(k.server(other), "- a\n- b");
    }
  }
}


// Another device renamed a note, or coloured a day and changed its extras, while this one
// held an unsent edit of the text: the run takes both, the other device's title and
// colours and the lines of both, here and on the server. What this side changed itself
// still wins (AFlaggedNoteKeepsWhatWasChangedHere).
TEST_F(SyncMergeTest, AMemberChangedOnlyElsewhereFollowsTheDownload) {
  // The note: its title and colours.
  const std::string info = R"({"bgColor":"#00FF00","textColor":"#0000FF"})";
  serverNote("note_trip", "- a", {{"title", UrlGlobal::encodeUrl("Trip")}});
  ASSERT_EQ(runSync(ESyncType::note).error, ESyncError::success);
  auto editedNote = std::make_shared<NoteTable>(*note("note_trip"));
  editedNote->nt_content = "- a\n- b";
  editedNote->nt_mtime = true;
  ASSERT_TRUE(noteService_->updateAndSaveNote(editedNote));
  serverNote("note_trip", "- a",
             {{"title", UrlGlobal::encodeUrl("Trip north")}, {"bkgnd_color", "#00FF00"},
              {"ext_info", UrlGlobal::encodeUrl(info)}});

  // The day: its colour and extras.
  const std::string dayKey = dayId(30);
  serverDay(dayKey, "- a");
  ASSERT_EQ(runSync(ESyncType::data).error, ESyncError::success);
  auto editedDay = std::make_shared<ItemTable>(*day(dayKey));
  editedDay->it_content = "- a\n- b";
  editedDay->it_mtime = true;
  ASSERT_TRUE(items_->updateAndSaveItem(editedDay));
  peer_->putDayItem("ann", {{"sUniqueID", dayKey},
                            {"s_account_id", 0},
                            {"sContent", UrlGlobal::encodeUrl("- a")},
                            {"sBgColor", "#00FF00"},
                            {"sAppInfo", UrlGlobal::encodeUrl("{\"k\":2}")},
                            {"sMDate", "2024-01-03 00:00:00"}});

  ASSERT_EQ(runSync(ESyncType::dataNote).error, ESyncError::success);

  const auto trip = note("note_trip");
  EXPECT_EQ(trip->nt_title, "Trip north");
  EXPECT_EQ(trip->nt_bgcolor, "#00FF00");
  EXPECT_EQ(trip->nt_info, info);
  EXPECT_EQ(trip->nt_content, "- a\n- b");
  const Json serverTrip = peer_->note("ann", "note_trip");
  EXPECT_EQ(UrlGlobal::decodeUrl(serverTrip["title"].get<std::string>()), "Trip north");
  EXPECT_EQ(serverTrip["bkgnd_color"], "#00FF00");
  EXPECT_EQ(UrlGlobal::decodeUrl(serverTrip["ext_info"].get<std::string>()), info);
  EXPECT_EQ(serverNoteContent("note_trip"), "- a\n- b");

  const auto coloured = day(dayKey);
  EXPECT_EQ(coloured->it_bgcolor, "#00FF00");
  EXPECT_EQ(coloured->it_appinfo, "{\"k\":2}");
  EXPECT_EQ(coloured->it_content, "- a\n- b");
  const Json serverDayRecord = peer_->dayItem("ann", dayKey);
  EXPECT_EQ(serverDayRecord["sBgColor"], "#00FF00");
  EXPECT_EQ(UrlGlobal::decodeUrl(serverDayRecord["sAppInfo"].get<std::string>()), "{\"k\":2}");
  EXPECT_EQ(serverContent(dayKey), "- a\n- b");
}

}  // namespace
}  // namespace moravin
