// Uploads named by an id count once: an upload whose answer was lost and that comes again
// is answered as the first time and changes nothing, whatever was stored since; a device
// that asks about its upload learns whether it was stored (with the time and row its
// answer held), and an upload it was told was not stored is never stored after all.
// Receipts outlive the record's kept versions, and a device's outlive what other devices
// upload and ask. Uploads without ids are served as ever.
#include "service/upload_receipts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/wire_text/wire_text.h"
#include "service_fixture.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using Json = nlohmann::ordered_json;

// An upload id as a device makes one: 32 hex digits, `n` telling them apart.
std::string uploadId(int n) {
  std::string id = "0123456789abcdef0123456789abcdef";
  const std::string tail = std::to_string(n);
  return id.replace(id.size() - tail.size(), tail.size(), tail);
}

// How each kind's record is sent and answered.
struct Kind {
  const char* name;
  RecordKind kind;
  const char* word;     // the receipt query's "kind"
  const char* path;     // the upload's
  const char* member;   // the upload's list of records
  const char* key;      // the record's key in "upload_ids" and receipts
  const char* rowTime;  // the member of an answer's row holding the confirmed time
};

const Kind kKinds[] = {
    {"a day", RecordKind::data, "data", "api/data/v1/upload", "jdata", "zqcal_mdays_20240102-0", "cd_mdtoken"},
    {"a note", RecordKind::note, "note", "api/note/upload", "jdata", "note-1", "last_time"},
    {"an event", RecordKind::event, "event", "api/event/v1/upload", "edata", "ev-1", "e_last_time"},
};

class UploadReceiptsTest : public ServiceFixture {
 protected:
  // The kind's record with `text` (a day's or note's lines, an event's title), made from
  // the server version of time `base`.
  static Json record(const Kind& k, const std::string& text, std::int64_t base) {
    switch (k.kind) {
      case RecordKind::data:
        return {{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 0},
                {"sContent", WireText::encode(text).text}, {"nSTime", base}};
      case RecordKind::note:
        return {{"c_id", k.key}, {"s_account_id", 0}, {"title", "Groceries"},
                {"content", WireText::encode(text).text}, {"status", 1}, {"last_time", base}};
      case RecordKind::event:
        return {{"e_cid", k.key}, {"s_account_id", 0}, {"e_contents", text}, {"e_start", "2024-01-02 12:00"},
                {"e_status", 1}, {"e_last_time", base}};
    }
    return {};
  }
  // The record's id as the service's own calls take it (a day's without its sub-account).
  static std::string recordId(const Kind& k) { return k.kind == RecordKind::data ? "zqcal_mdays_20240102" : k.key; }
  // The current record's text as record() takes it.
  std::string currentText(const Kind& k) {
    const Json now = service_->sync().current("ann", k.kind, recordId(k));
    if (k.kind == RecordKind::event) return now["e_contents"];
    return WireText::decode(now[k.kind == RecordKind::data ? "sContent" : "content"].get<std::string>()).text;
  }
  std::size_t versionCount(const Kind& k) {
    return service_->sync().versions("ann", k.kind, recordId(k)).size();
  }
  // Uploads `records` as one of ann's devices, with "upload_ids" when `ids` is an object;
  // the reply's payload.
  Json send(const Kind& k, const std::vector<Json>& records, const Json& ids = nullptr) {
    Json body = {{k.member, Json::array()}};
    for (const Json& r : records) body[k.member].push_back(r.dump());
    if (ids.is_object()) body["upload_ids"] = ids;
    const Json reply = call("POST", k.path, body.dump(), "sid=ann");
    EXPECT_EQ(reply["result"], 1) << reply.dump();
    return reply["vdata"];
  }
  // The receipt query's list for `uploads` ({key: id}), as `cookie`'s account.
  Json ask(const Kind& k, const Json& uploads, const std::string& cookie = "sid=ann") {
    const Json reply =
        call("POST", "api/sync/v1/receipts", Json{{"kind", k.word}, {"uploads", uploads}}.dump(), cookie);
    EXPECT_EQ(reply["result"], 1) << reply.dump();
    return reply.contains("vdata") ? reply["vdata"]["list"] : Json::array();
  }
  // A query's entry for an upload not stored, and for one stored at `time` with `row`.
  static Json notStored(const Kind& k, const std::string& id) {
    return Json::array({{{"key", k.key}, {"id", id}, {"stored", false}}});
  }
  static Json stored(const Kind& k, const std::string& id, const Json& row) {
    return Json::array({{{"key", k.key}, {"id", id}, {"stored", true}, {"time", row[k.rowTime]}, {"row", row}}});
  }
};

// A device's upload was stored but its answer lost; another device then changed the same
// line (title) from what was stored. The first device's upload comes again with its id
// (a request repeated on the way, or an older program's retry): it is answered with the
// first answer's row and stored neither again nor merged, so the other device's change
// stands alone. Asked about, the id is stored, at the time and with the row its answer held.
TEST_F(UploadReceiptsTest, AnUploadSentTwiceIsStoredOnceAndAnsweredAlike) {
  int n = 0;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string id = uploadId(++n);
    const std::int64_t base = send(k, {record(k, "Bread\nMilk", 0)})["list"][0][k.rowTime];
    const Json first = send(k, {record(k, "Bread rye\nMilk", base)}, {{k.key, id}});
    ASSERT_EQ(first["list"].size(), 1u);
    send(k, {record(k, "Bread white\nMilk", first["list"][0][k.rowTime].get<std::int64_t>())});
    const std::size_t versions = versionCount(k);
    const std::int64_t clock = service_->sync().clock("ann");

    const Json again = send(k, {record(k, "Bread rye\nMilk", base)}, {{k.key, id}});
    EXPECT_EQ(again["list"], first["list"]);
    EXPECT_EQ(currentText(k), "Bread white\nMilk");
    EXPECT_EQ(versionCount(k), versions);
    EXPECT_EQ(service_->sync().clock("ann"), clock);

    EXPECT_EQ(ask(k, {{k.key, id}}), stored(k, id, first["list"][0]));
    // Another account's query finds no receipt of ann's: bob's own REFUSED one is written.
    EXPECT_EQ(ask(k, {{k.key, id}}, "sid=bob"), notStored(k, id));
    EXPECT_EQ(ask(k, {{k.key, id}}), stored(k, id, first["list"][0]));
  }
}

// A device asked about an upload whose answer never came before the service stored it
// (the request was still on its way, or held up): "not stored" is final. The upload,
// arriving afterwards or while it is being taken, stores nothing and gets no row; the
// record of the page without an id is stored as ever.
TEST_F(UploadReceiptsTest, AnUploadAskedAboutBeforeItCameIsNeverStored) {
  int n = 10;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::int64_t base = send(k, {record(k, "Bread\nMilk", 0)})["list"][0][k.rowTime];
    const std::string late = uploadId(++n);
    EXPECT_EQ(ask(k, {{k.key, late}}), notStored(k, late));
    const std::int64_t clock = service_->sync().clock("ann");
    EXPECT_TRUE(send(k, {record(k, "Bread rye\nMilk", base)}, {{k.key, late}})["list"].empty());
    EXPECT_EQ(currentText(k), "Bread\nMilk");
    EXPECT_EQ(service_->sync().clock("ann"), clock);

    // Asked while the upload is being merged, after the service first looked for a receipt.
    const std::string meanwhile = uploadId(++n);
    service_->sync().onMerged([&] { EXPECT_EQ(ask(k, {{k.key, meanwhile}}), notStored(k, meanwhile)); });
    EXPECT_TRUE(send(k, {record(k, "Bread brown\nMilk", base)}, {{k.key, meanwhile}})["list"].empty());
    service_->sync().onMerged(nullptr);
    EXPECT_EQ(currentText(k), "Bread\nMilk");
    EXPECT_EQ(ask(k, {{k.key, meanwhile}}), notStored(k, meanwhile));
  }
  // In a page with another record that has no id, that one is stored.
  const Kind& day = kKinds[0];
  Json other = record(day, "Tea", 0);
  other["sUniqueID"] = "zqcal_mdays_20240103";
  const Json page = send(day, {record(day, "Bread\nMilk\nJam", 0), other}, {{day.key, uploadId(11)}});
  ASSERT_EQ(page["list"].size(), 1u);
  EXPECT_EQ(page["list"][0]["cd_unique_id"], "zqcal_mdays_20240103");
  EXPECT_EQ(currentText(day), "Bread\nMilk");
}

// A receipt is kept apart from the 20 versions a record keeps: saved 21 times more since,
// and its history deleted, the record still has the receipt of the upload made long ago.
TEST_F(UploadReceiptsTest, AReceiptOutlivesTheRecordsVersions) {
  for (const Kind& k : {kKinds[0], kKinds[1]}) {
    SCOPED_TRACE(k.name);
    const std::string id = uploadId(20);
    const Json first = send(k, {record(k, "Bread rye", 0)}, {{k.key, id}});
    for (int save = 0; save < ServiceStore::kMaxVersions + 1; ++save) {
      ASSERT_TRUE(service_->sync().put("ann", k.kind, record(k, "Bread " + std::to_string(save), 0)));
    }
    ASSERT_EQ(versionCount(k), static_cast<std::size_t>(ServiceStore::kMaxVersions));
    const Json history = k.kind == RecordKind::data
                             ? Json{{"jid", {"zqcal_mdays_20240102"}}, {"s_account_id", 0}}
                             : Json{{"sid", {service_->sync().current("ann", k.kind, k.key)["s_id"]}}};
    ASSERT_EQ(call("POST", k.kind == RecordKind::data ? "api/data/v1/delhistory" : "api/note/delhistory",
                   history.dump(), "sid=ann")["result"],
              1);
    EXPECT_EQ(ask(k, {{k.key, id}}), stored(k, id, first["list"][0]));
  }
}

// A stored upload is never answered "not stored" for what others did meanwhile: another
// device of the account uploaded the record kKeptPerRecord + 1 times with ids of its own,
// and questions named kKeptPerRecord + 1 ids of the record it never saw, then pages of
// keys of no record. Asked, the upload is stored; sent again, it stores nothing. The
// refusals the questions wrote stay bounded, the newest of them still refusing.
TEST_F(UploadReceiptsTest, AStoredUploadOutlastsOtherDevicesUploadsAndQuestions) {
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-phone", "ann"));
  int n = 100;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string id = uploadId(++n);
    const Json first = send(k, {record(k, "Bread rye\nMilk", 0)}, {{k.key, id}});
    std::int64_t latest = first["list"][0][k.rowTime];
    for (int upload = 0; upload <= UploadReceipts::kKeptPerRecord; ++upload) {
      Json body = {{k.member, {record(k, "Bread rye\nMilk " + std::to_string(upload), latest).dump()}},
                   {"upload_ids", {{k.key, "phone" + uploadId(upload)}}}};
      const Json reply = call("POST", k.path, body.dump(), "sid=ann-phone");
      ASSERT_EQ(reply["result"], 1) << reply.dump();
      latest = reply["vdata"]["list"][0][k.rowTime];
    }
    for (int question = 0; question <= UploadReceipts::kKeptPerRecord; ++question) {
      const std::string unknown = "asked" + uploadId(question);
      ASSERT_EQ(ask(k, {{k.key, unknown}}, "sid=ann-phone"), notStored(k, unknown));
    }
    const std::int64_t clock = service_->sync().clock("ann");

    EXPECT_EQ(ask(k, {{k.key, id}}), stored(k, id, first["list"][0]));
    EXPECT_EQ(send(k, {record(k, "Bread rye\nMilk", 0)}, {{k.key, id}})["list"], first["list"]);
    EXPECT_EQ(currentText(k), "Bread rye\nMilk " + std::to_string(UploadReceipts::kKeptPerRecord));
    EXPECT_EQ(service_->sync().clock("ann"), clock);
  }

  // Pages of keys of no record, past what the refusals keep.
  const Kind& note = kKinds[1];
  Json newest;
  constexpr auto kPage = static_cast<std::int64_t>(wire::kMaxPage);
  for (std::int64_t asked = 0; asked <= UploadReceipts::kRefusalsKept; asked += kPage) {
    Json page = Json::object();
    for (std::int64_t i = 0; i < kPage; ++i) {
      page["fresh-" + std::to_string(asked + i)] = uploadId(static_cast<int>(asked + i));
    }
    ASSERT_EQ(ask(note, page, "sid=ann-phone").size(), page.size());
    newest = page;
  }
  {
    std::lock_guard lock(store_->mutex());
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(store_->database(),
                                 "SELECT COUNT(*) FROM upload_receipts WHERE mid = 'ann' AND stored = 0", -1, &count,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(count, 0), UploadReceipts::kRefusalsKept);
    sqlite3_finalize(count);
  }
  const auto refused = newest.items().begin();
  Json late = record(note, "Tea", 0);
  late["c_id"] = refused.key();
  EXPECT_TRUE(send(note, {late}, {{refused.key(), refused.value()}})["list"].empty());
  EXPECT_TRUE(service_->sync().current("ann", RecordKind::note, refused.key()).is_null());
}

// A record keeps its newest kKeptPerRecord receipts and each device's newest: a device
// that uploads a record without end does not grow the file without end, its newest
// receipts are all there, and another device's receipt of the record stays.
TEST_F(UploadReceiptsTest, EachDeviceKeepsItsNewestReceiptsOfEachRecord) {
  UploadReceipts receipts(*store_);
  std::lock_guard lock(store_->mutex());
  const auto keep = [&](const std::string& key, const std::string& device, int n) {
    return receipts.keepStored("ann", RecordKind::note, key, device + uploadId(n), device, n, Json{{"n", n}});
  };
  ASSERT_TRUE(keep("other", "phone", 0));
  ASSERT_TRUE(keep("note-1", "laptop", 0));
  for (int n = 0; n <= UploadReceipts::kKeptPerRecord; ++n) ASSERT_TRUE(keep("note-1", "phone", n));
  EXPECT_FALSE(receipts.find("ann", RecordKind::note, "note-1", "phone" + uploadId(0)));
  EXPECT_EQ(receipts.find("ann", RecordKind::note, "note-1", "phone" + uploadId(1))->row, (Json{{"n", 1}}));
  EXPECT_TRUE(receipts.find("ann", RecordKind::note, "note-1", "phone" + uploadId(UploadReceipts::kKeptPerRecord)));
  EXPECT_TRUE(receipts.find("ann", RecordKind::note, "note-1", "laptop" + uploadId(0)));
  EXPECT_TRUE(receipts.find("ann", RecordKind::note, "other", "phone" + uploadId(0)));
  // An id that has a receipt keeps it.
  EXPECT_FALSE(keep("other", "phone", 0));
}

// One device signs in 20 times (a sign-out between each) and each time uploads one note
// again and again; the answer of each session's last upload is lost before it signs out.
// The record keeps about the cap of receipts (its newest kKeptPerRecord, plus at most one
// per session), not the cap for each sign-in, and each next session still finds the lost
// upload "stored", with the row its answer held.
TEST_F(UploadReceiptsTest, ReceiptsOfOneRecordStayBoundedWhateverTheSignIns) {
  const Kind& note = kKinds[1];
  constexpr int kSignIns = 20;
  constexpr int kUploadsEach = 150;
  std::int64_t latest = 0;
  Json lost;  // the id and answer of the previous session's last upload
  for (int s = 0; s < kSignIns; ++s) {
    const std::string cookie = "sid=ann-" + std::to_string(s);
    ASSERT_TRUE(service_->accounts().addSession(cookie, "ann"));
    if (!lost.is_null()) {
      EXPECT_EQ(ask(note, {{note.key, lost["id"]}}, cookie), stored(note, lost["id"], lost["row"])) << s;
    }
    for (int u = 0; u < kUploadsEach; ++u) {
      const std::string id = "s" + std::to_string(s) + uploadId(u);
      Json body = {{note.member, {record(note, "Bread " + std::to_string(s * kUploadsEach + u), latest).dump()}},
                   {"upload_ids", {{note.key, id}}}};
      const Json reply = call("POST", note.path, body.dump(), cookie);
      ASSERT_EQ(reply["result"], 1) << reply.dump();
      latest = reply["vdata"]["list"][0][note.rowTime];
      lost = {{"id", id}, {"row", reply["vdata"]["list"][0]}};
    }
    ASSERT_EQ(call("GET", "api/users/account/logout", "", cookie)["result"], 1);
  }
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-last", "ann"));
  EXPECT_EQ(ask(note, {{note.key, lost["id"]}}, "sid=ann-last"), stored(note, lost["id"], lost["row"]));
  std::lock_guard lock(store_->mutex());
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store_->database(),
                               "SELECT COUNT(*) FROM upload_receipts WHERE mid = 'ann' AND stored = 1", -1, &count,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_LE(sqlite3_column_int64(count, 0), UploadReceipts::kKeptPerRecord + kSignIns);
  EXPECT_GE(sqlite3_column_int64(count, 0), UploadReceipts::kKeptPerRecord);
  sqlite3_finalize(count);
}

// A file of an older build, in that build's layout (no device column, no index of the
// refusals), holding the receipts olderReceipts() writes.
class OlderFileTest : public UploadReceiptsTest {
 protected:
  virtual std::string olderReceipts() const = 0;

  void SetUp() override {
    storePath_ = (home_.home() / "service.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath_.c_str(), &db), SQLITE_OK);
    const std::string sql = R"sql(
CREATE TABLE upload_receipts(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, UNIQUE(mid, kind, key, id));
CREATE INDEX upload_receipts_by_key ON upload_receipts(mid, kind, key, seq);
BEGIN;
)sql" + olderReceipts() + "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    UploadReceiptsTest::SetUp();
  }
  // One batch of housekeeping: what it did.
  int housekeep() {
    std::lock_guard lock(store_->mutex());
    return store_->housekeep().done;
  }
  // The first column of the first row `sql` gives.
  std::int64_t number(const std::string& sql) {
    std::lock_guard lock(store_->mutex());
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(store_->database(), sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW) << sql;
    const std::int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  }

  test::TempHome home_;
};

// kOlderRefusals refusals of ann's, written after the receipt of a stored upload of hers.
class OlderRefusalsTest : public OlderFileTest {
 protected:
  static constexpr int kOlderRefusals = 20'000;
  static constexpr const char* kStoredId = "0123456789abcdef0123456789stored";

  std::string olderReceipts() const override {
    return R"sql(
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row)
  VALUES('ann', 2, 'note-1', '0123456789abcdef0123456789stored', 1, 5, '{"c_id":"note-1","last_time":5}');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )sql" +
           std::to_string(kOlderRefusals) + R"sql()
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row)
  SELECT 'ann', 2, 'asked-' || i, printf('%032d', i), 0, 0, '{}' FROM n;
)sql";
  }
  std::int64_t refusals() { return number("SELECT COUNT(*) FROM upload_receipts WHERE mid = 'ann' AND stored = 0"); }
};

// A question leaves the older refusals past the account's kRefusalsKept to housekeeping,
// which prunes them in batches of its own; questions asked between the batches, while
// older refusals are still there, are answered (the stored upload as stored). In the end
// the account keeps its newest kRefusalsKept, the last question's still refusing.
TEST_F(OlderRefusalsTest, ArePrunedInBatchesWithQuestionsAnsweredBetween) {
  const Kind& note = kKinds[1];
  const Json storedRow = {{"c_id", "note-1"}, {"last_time", 5}};
  EXPECT_EQ(ask(note, {{note.key, uploadId(1)}}), notStored(note, uploadId(1)));
  EXPECT_GT(refusals(), kOlderRefusals - 2 * static_cast<std::int64_t>(wire::kMaxPage));

  int batches = 0;
  int done = 0;
  bool answeredMidway = false;
  std::string last;
  while (batches < kOlderRefusals && (done = housekeep()) > 0) {
    ++batches;
    const bool older = refusals() > UploadReceipts::kRefusalsKept;
    last = "between" + uploadId(batches);
    EXPECT_EQ(ask(note, {{note.key, last}}), notStored(note, last));
    EXPECT_EQ(ask(note, {{note.key, kStoredId}}), stored(note, kStoredId, storedRow));
    answeredMidway = answeredMidway || older;
  }
  EXPECT_EQ(done, 0);
  ASSERT_GE(batches, 2);
  EXPECT_TRUE(answeredMidway);
  EXPECT_EQ(refusals(), UploadReceipts::kRefusalsKept);
  EXPECT_TRUE(send(note, {record(note, "Tea", 0)}, {{note.key, last}})["list"].empty());
  EXPECT_EQ(ask(note, {{note.key, kStoredId}}), stored(note, kStoredId, storedRow));
}

// kOlderStored receipts of ann's uploads of 50 notes, too many to index in one step. The
// service does not index them as it opens the file: housekeeping copies them in batches
// into a table made with the indexes, which then takes the table's place, while uploads,
// questions and an older build's writes go on between the batches. In the end the
// table has its indexes, every receipt is found, and nothing of the copy is left.
class OlderStoredTest : public OlderFileTest {
 protected:
  static constexpr int kOlderStored = 25'000;

  std::string olderReceipts() const override {
    return R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )sql" +
           std::to_string(kOlderStored) + R"sql()
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row)
  SELECT 'ann', 2, 'note-' || (i % 50), printf('%032d', i), 1, i, '{"n":' || i || '}' FROM n;
)sql";
  }
  std::int64_t indexesOfTheTable() {
    return number(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'upload_receipts' AND name IN "
        "('upload_receipts_by_key', 'upload_receipts_by_device', 'upload_receipts_refused')");
  }
};

TEST_F(OlderStoredTest, AreIndexedInBatchesWithRequestsAnsweredBetween) {
  const Kind& note = kKinds[1];
  EXPECT_EQ(indexesOfTheTable(), 1);  // the older build's own: none made as the file opened
  int batches = 0;
  int done = 0;
  std::vector<std::pair<std::string, Json>> uploaded;  // id, answer row
  std::vector<std::string> asked;
  std::vector<std::string> olderBuilds;
  std::int64_t latest = 0;
  while (batches < kOlderStored && (done = housekeep()) > 0) {
    ++batches;
    const std::string id = "up" + uploadId(batches);
    const Json page = send(note, {record(note, "Bread " + std::to_string(batches), latest)}, {{note.key, id}});
    ASSERT_EQ(page["list"].size(), 1u);
    latest = page["list"][0][note.rowTime];
    uploaded.emplace_back(id, page["list"][0]);
    asked.push_back("ask" + uploadId(batches));
    EXPECT_EQ(ask(note, {{note.key, asked.back()}}), notStored(note, asked.back()));
    olderBuilds.push_back("old" + uploadId(batches));
    std::lock_guard lock(store_->mutex());
    const std::string insert =
        "INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row) VALUES('ann', 2, 'note-7', '" +
        olderBuilds.back() + "', 1, 1, '{}')";
    ASSERT_EQ(sqlite3_exec(store_->database(), insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  EXPECT_EQ(done, 0);
  EXPECT_GE(batches, 5);
  EXPECT_EQ(indexesOfTheTable(), 3);
  EXPECT_EQ(number("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'upload_receipts_next%' OR name = "
                   "'upload_receipts_old' OR name = 'upload_receipts_unswept'"),
            0);
  EXPECT_EQ(number("SELECT COUNT(*) FROM upload_receipts"),
            kOlderStored + static_cast<std::int64_t>(uploaded.size() + asked.size() + olderBuilds.size()));
  for (const auto& [id, row] : uploaded) EXPECT_EQ(ask(note, {{note.key, id}}), stored(note, id, row)) << id;
  for (const std::string& id : asked) {
    EXPECT_TRUE(send(note, {record(note, "Tea", 0)}, {{note.key, id}})["list"].empty()) << id;
  }
  UploadReceipts receipts(*store_);
  std::lock_guard lock(store_->mutex());
  for (const std::string& id : olderBuilds) EXPECT_TRUE(receipts.find("ann", RecordKind::note, "note-7", id)) << id;
  for (const int n : {1, kOlderStored / 2, kOlderStored}) {
    char id[33];
    std::snprintf(id, sizeof id, "%032d", n);
    const auto receipt = receipts.find("ann", RecordKind::note, "note-" + std::to_string(n % 50), id);
    ASSERT_TRUE(receipt) << n;
    EXPECT_EQ(receipt->row, (Json{{"n", n}}));
  }
}

// A file of the build that kept each device's newest kKeptPerRecord receipts of a record
// (no index of a record's receipts): three sessions, signed out since, kept 700 each of
// note-1, the first's newest the oldest of all. Housekeeping prunes the record to its
// newest kKeptPerRecord and each session's newest; each session's newest is still found.
TEST(UploadReceiptsOnDisk, HousekeepingPrunesAnOlderFilesReceiptsOfARecordToItsBounds) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  constexpr int kEach = 700;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = R"sql(
CREATE TABLE upload_receipts(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, device TEXT NOT NULL DEFAULT '',
  UNIQUE(mid, kind, key, id));
CREATE INDEX upload_receipts_by_device ON upload_receipts(mid, kind, key, device, seq);
CREATE INDEX upload_receipts_refused ON upload_receipts(mid, seq) WHERE stored = 0;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3 * )sql" +
                            std::to_string(kEach) + R"sql( - 1)
INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row, device)
  SELECT 'ann', 2, 'note-1', printf('%032d', i), 1, i, '{}', 'session-' || (i / )sql" +
                            std::to_string(kEach) + R"sql() FROM n;
)sql";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  std::string error;
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  UploadReceipts receipts(*store);
  std::lock_guard lock(store->mutex());
  int batches = 0;
  int done = 0;
  while (batches < 100 && (done = store->housekeep().done) > 0) ++batches;
  EXPECT_EQ(done, 0);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store->database(), "SELECT COUNT(*) FROM upload_receipts", -1, &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // The newest 1,000 are the last sessions' (the second's 300 newest, the third's 700),
  // and the first session's newest is kept beside them.
  EXPECT_EQ(sqlite3_column_int64(count, 0), UploadReceipts::kKeptPerRecord + 1);
  sqlite3_finalize(count);
  for (const int newest : {kEach - 1, 2 * kEach - 1, 3 * kEach - 1}) {
    SCOPED_TRACE(newest);
    char id[33];
    std::snprintf(id, sizeof id, "%032d", newest);
    EXPECT_TRUE(receipts.find("ann", RecordKind::note, "note-1", id));
  }
}

// A file an older build wrote, whose receipts name no device, is taken as it is: its
// receipts are found, and new ones kept beside them. That build, opening the file again,
// can still write and find its receipts (it names the columns it writes).
TEST(UploadReceiptsOnDisk, AnOlderBuildsReceiptsAreKeptAndItCanStillUseTheFile) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  // What that build runs at each start, and what it writes for a stored upload.
  const char* olderSchema = R"sql(
CREATE TABLE IF NOT EXISTS upload_receipts(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, UNIQUE(mid, kind, key, id));
CREATE INDEX IF NOT EXISTS upload_receipts_by_key ON upload_receipts(mid, kind, key, seq);
)sql";
  const auto asOlderBuild = [&](int n) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string insert =
        "INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row) VALUES('ann', 2, 'note-1', '" +
        uploadId(n) + "', 1, " + std::to_string(n) + ", '{}')";
    EXPECT_EQ(sqlite3_exec(db, olderSchema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  const auto found = [&](const std::vector<int>& ns) {
    std::string error;
    auto store = ServiceStore::open(path, error);
    ASSERT_TRUE(store) << error;
    UploadReceipts receipts(*store);
    std::lock_guard lock(store->mutex());
    for (const int n : ns) {
      SCOPED_TRACE(n);
      const auto receipt = receipts.find("ann", RecordKind::note, "note-1", uploadId(n));
      ASSERT_TRUE(receipt);
      EXPECT_TRUE(receipt->stored);
      EXPECT_EQ(receipt->time, n);
    }
    EXPECT_TRUE(receipts.keepStored("ann", RecordKind::note, "note-1", uploadId(ns.back() + 1), "phone",
                                    ns.back() + 1, Json::object()));
  };
  asOlderBuild(1);
  found({1});
  asOlderBuild(3);
  found({1, 2, 3});
}

}  // namespace
}  // namespace moravin::service
