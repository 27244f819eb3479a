// Uploads named by an id count once: an upload whose answer was lost and that comes again
// is answered as the first time and changes nothing, whatever was stored since; a device
// that asks about its upload learns whether it was stored (with the time and row its
// answer held), and an upload it was told was not stored is never stored after all.
// Receipts outlive the record's kept versions. Uploads without ids are served as ever.
#include "service/upload_receipts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/utils/wire_text/wire_text.h"
#include "service_fixture.h"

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

// Each record keeps the newest kKeptPerRecord receipts: a record uploaded without end does
// not grow the file without end, and the newest receipts are all there.
TEST_F(UploadReceiptsTest, EachRecordKeepsItsNewestReceipts) {
  UploadReceipts receipts(*store_);
  std::lock_guard lock(store_->mutex());
  const auto keep = [&](const std::string& key, int n) {
    return receipts.keepStored("ann", RecordKind::note, key, uploadId(n), n, Json{{"n", n}});
  };
  ASSERT_TRUE(keep("other", 0));
  for (int n = 0; n <= UploadReceipts::kKeptPerRecord; ++n) ASSERT_TRUE(keep("note-1", n));
  EXPECT_FALSE(receipts.find("ann", RecordKind::note, "note-1", uploadId(0)));
  EXPECT_EQ(receipts.find("ann", RecordKind::note, "note-1", uploadId(1))->row, (Json{{"n", 1}}));
  EXPECT_TRUE(receipts.find("ann", RecordKind::note, "note-1", uploadId(UploadReceipts::kKeptPerRecord)));
  EXPECT_TRUE(receipts.find("ann", RecordKind::note, "other", uploadId(0)));
  // An id that has a receipt keeps it.
  EXPECT_FALSE(keep("other", 0));
}

}  // namespace
}  // namespace moravin::service
