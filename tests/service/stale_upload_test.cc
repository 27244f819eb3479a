// Uploads made from an older version than the service's current one: two devices that
// both started from one version each keep their change, in the service and, through the
// index, on the device whose upload came second; an upload from the current version is
// stored as it came.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/markdown/mark_down.h"
#include "app/utils/wire_text/wire_text.h"
#include "service_fixture.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDay = "zqcal_mdays_20240102";
// How long a test waits at most for what the service does on a thread of its own: far
// past what it takes on a busy machine.
constexpr std::chrono::milliseconds kLimit = std::chrono::minutes(1);

// The texts of a stored text member's lines, sorted: a line lost or doubled shows.
std::vector<std::string> lineTexts(const Json& wire) {
  std::vector<std::string> out;
  std::istringstream lines(WireText::decode(wire.is_string() ? wire.get<std::string>() : "").text);
  for (std::string line; std::getline(lines, line);) {
    MarkDown model;
    model.parse(line, false);
    if (!model.text.empty()) out.push_back(model.text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> splitSorted(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

class StaleUploadTest : public ServiceFixture {
 protected:
  // Uploads one record as one of ann's devices, with `extra` members of the body; the
  // reply's payload.
  Json upload(const std::string& path, const char* member, const Json& record, Json extra = Json::object()) {
    extra[member] = {record.dump()};
    const Json reply = call("POST", path, extra.dump(), "sid=ann");
    EXPECT_EQ(reply["result"], 1) << reply.dump();
    return reply["vdata"];
  }
  // A day's text as its device sends it, made from the server version of time `base`
  // (0: none).
  static Json dayRecord(const std::string& text, std::int64_t base, const std::string& id = kDay) {
    return {{"sUniqueID", id}, {"s_account_id", 0}, {"sContent", WireText::encode(text).text},
            {"sMDate", "2024-01-02 10:00:00"}, {"nSTime", base}};
  }
  Json uploadDay(const std::string& text, std::int64_t base) {
    return upload("api/data/v1/upload", "jdata", dayRecord(text, base));
  }
  Json uploadNote(const std::string& content, std::optional<std::int64_t> base, int status = 1,
                  const std::string& title = "Groceries") {
    Json note = {{"c_id", "note-1"}, {"s_account_id", 0}, {"title", WireText::encode(title).text},
                 {"content", WireText::encode(content).text}, {"status", status}};
    if (base) note["last_time"] = *base;
    return upload("api/note/upload", "jdata", note);
  }
  Json currentDay() { return service_->sync().current("ann", RecordKind::data, kDay); }
  // The rows in a table of the store's file, whether anyone sees them or not.
  int rowsIn(const char* table) {
    std::lock_guard lock(store_->mutex());  // the sweep deletes on a thread of its own
    sqlite3_stmt* count = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(store_->database(), (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1,
                                 &count, nullptr),
              SQLITE_OK);
    const int n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
  }
  Json currentNote() { return service_->sync().current("ann", RecordKind::note, "note-1"); }
  // Note "page-<n>" with `content`, made from the version of time `base`.
  static Json pageNote(int n, const std::string& content, std::int64_t base) {
    return {{"c_id", "page-" + std::to_string(n)}, {"s_account_id", 0}, {"title", "Page"},
            {"content", WireText::encode(content).text}, {"status", 1}, {"last_time", base}};
  }
  // The day's rows an index lists to a device that synced up to `since`.
  Json dayRows(std::int64_t since) {
    return call("POST", "api/sync/v2/index/data", Json{{"data_timestamp", since}}.dump(), "sid=ann")["vdata"]["data"]
               ["list"];
  }
};

TEST_F(StaleUploadTest, AnUploadFromAnOlderVersionIsMergedAndTheSecondDeviceFetchesTheMerge) {
  struct Case {
    const char* name;
    std::string seed;
    std::string first;   // stored by one device from the seed
    std::string second;  // uploaded by the other device from the seed too
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a line added on each side", "seed", "seed\noffA", "seed\noffB", {"offA", "offB", "seed"}},
      {"a deletion on one side, an addition on the other", "a\nb", "a", "a\nb\nc", {"a", "c"}},
      {"a line deleted on the second side only", "a\nb", "a\nb\nc", "b", {"b", "c"}},
      {"the same line added on both", "seed", "seed\nsame", "seed\nsame", {"same", "seed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores its seed over the day's current version first.
    const Json seeded = uploadDay(c.seed, currentDay().is_null() ? 0 : currentDay()["nSTime"].get<std::int64_t>());
    const std::int64_t seedTime = seeded["list"][0]["cd_mdtoken"];
    ASSERT_EQ(lineTexts(currentDay()["sContent"]), splitSorted(c.seed));

    const Json first = uploadDay(c.first, seedTime);
    EXPECT_EQ(first["list"][0]["cd_mdtoken"], currentDay()["nSTime"]) << "an upload from the current version is stored";
    const Json second = uploadDay(c.second, seedTime);

    EXPECT_EQ(lineTexts(currentDay()["sContent"]), c.expected);
    const std::int64_t token = second["list"][0]["cd_mdtoken"];
    EXPECT_EQ(second["timestamp"], token);
    // The second device holds `token` as its copy's time and the reply's timestamp as
    // where it synced up to: its next index lists the merge as newer.
    const Json rows = dayRows(second["timestamp"]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows[0]["cd_mdtoken"].get<std::int64_t>(), token);
    EXPECT_EQ(rows[0]["cd_mdtoken"], currentDay()["nSTime"]);
  }
}

TEST_F(StaleUploadTest, AnUploadFromTheTimeConfirmedForAMergeKeepsItsDeletions) {
  const std::int64_t seedTime = uploadDay("seed", 0)["list"][0]["cd_mdtoken"];
  uploadDay("seed\noffA", seedTime);
  // The second device's upload is merged; it is told the time of its own version and,
  // before it fetched the merge, deletes the line it had added.
  const std::int64_t confirmed = uploadDay("seed\noffB", seedTime)["list"][0]["cd_mdtoken"];
  ASSERT_EQ(lineTexts(currentDay()["sContent"]), (std::vector<std::string>{"offA", "offB", "seed"}));
  uploadDay("seed", confirmed);
  EXPECT_EQ(lineTexts(currentDay()["sContent"]), (std::vector<std::string>{"offA", "seed"}));
}

TEST_F(StaleUploadTest, WithoutAKnownBaseBothSidesLinesAreKept) {
  const std::int64_t seedTime = uploadDay("seed", 0)["list"][0]["cd_mdtoken"];
  uploadDay("seed\nmine", seedTime);
  // A day made on a device that never fetched it, and a base the service no longer keeps.
  uploadDay("offline", 0);
  EXPECT_EQ(lineTexts(currentDay()["sContent"]), (std::vector<std::string>{"mine", "offline", "seed"}));
  ASSERT_EQ(call("POST", "api/data/v1/delhistory", Json{{"jid", {kDay}}, {"s_account_id", 0}}.dump(), "sid=ann")["result"],
            1);
  uploadDay("seed\nlate", seedTime);
  EXPECT_EQ(lineTexts(currentDay()["sContent"]), (std::vector<std::string>{"late", "mine", "offline", "seed"}));
}

TEST_F(StaleUploadTest, NotesMergeAgainstTheirBaseAndAnEditOutlivesADeletion) {
  const Json created = uploadNote("milk", 0);
  const std::int64_t base = created["list"][0]["last_time"];
  uploadNote("milk\nbread", base);
  uploadNote("milk\neggs", base);
  EXPECT_EQ(lineTexts(currentNote()["content"]), (std::vector<std::string>{"bread", "eggs", "milk"}));
  EXPECT_EQ(currentNote()["status"], 1);

  // Deleted on one device from the current version; the other types into its older copy.
  const std::int64_t merged = currentNote()["last_time"];
  uploadNote("milk\nbread\neggs", merged, 2);
  ASSERT_EQ(currentNote()["status"], 2);
  uploadNote("milk\nbread\neggs\nbutter", merged);
  EXPECT_EQ(currentNote()["status"], 1);
  EXPECT_EQ(lineTexts(currentNote()["content"]), (std::vector<std::string>{"bread", "butter", "eggs", "milk"}));

  // And the other way round: a deletion from an older version than an edit keeps the edit.
  const std::int64_t edited = currentNote()["last_time"];
  uploadNote("milk\nbread\neggs\nbutter\njam", edited);
  uploadNote("milk\nbread\neggs\nbutter", edited, 2);
  EXPECT_EQ(currentNote()["status"], 1);
  EXPECT_EQ(lineTexts(currentNote()["content"]), (std::vector<std::string>{"bread", "butter", "eggs", "jam", "milk"}));

  // A deletion from the current version stands.
  uploadNote("milk", currentNote()["last_time"].get<std::int64_t>(), 2);
  EXPECT_EQ(currentNote()["status"], 2);
}

TEST_F(StaleUploadTest, ANoteUploadWithoutItsBaseNeverReplacesADifferentText) {
  uploadNote("milk", 0);
  uploadNote("milk\nbread", currentNote()["last_time"].get<std::int64_t>());
  // A client that sends no base time.
  uploadNote("milk\ntea", std::nullopt, 1, "Shopping");
  EXPECT_EQ(lineTexts(currentNote()["content"]), (std::vector<std::string>{"bread", "milk", "tea"}));
  EXPECT_EQ(WireText::decode(currentNote()["title"].get<std::string>()).text, "Shopping");
  // The same text without a base is stored as it came.
  uploadNote("milk\nbread\ntea", std::nullopt);
  EXPECT_EQ(lineTexts(currentNote()["content"]), (std::vector<std::string>{"bread", "milk", "tea"}));
}

// A merge is made with the store let go; an upload of the same record stored meanwhile
// is merged in too, not overwritten by a merge made without it.
TEST_F(StaleUploadTest, AnUploadStoredWhileAMergeIsMadeIsKept) {
  const std::int64_t seedTime = uploadDay("seed", 0)["list"][0]["cd_mdtoken"];
  uploadDay("seed\nfirst", seedTime);
  bool once = false;
  service_->sync().onMerged([&] {
    if (std::exchange(once, true)) return;
    uploadDay("seed\nmeanwhile", seedTime);
  });
  uploadDay("seed\nsecond", seedTime);
  EXPECT_TRUE(once);
  EXPECT_EQ(lineTexts(currentDay()["sContent"]), (std::vector<std::string>{"first", "meanwhile", "second", "seed"}));
}

// A page of many stale records of large notes is read and merged a step at a time with
// the store let go between steps: another device's requests are answered in between (an
// index that sees none of the page yet, an upload of one of the page's notes, which the
// page then merges in rather than overwrites), and the page is stored whole. A page that
// fails between its steps stores nothing, and what was stored before it stays.
TEST_F(StaleUploadTest, APageOfLargeStaleNotesLetsOthersInBetweenItsStepsAndIsStoredWhole) {
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-2", "ann"));
  constexpr int kNotes = 6;
  // Each note about half a step: its current and its base version make one step.
  std::string body;
  for (int i = 0; body.size() < SyncProtocol::kPageStepBytes / 2; ++i) {
    body += "\n[id:" + std::to_string(2'000'000'000'000 + i) + "]Line " + std::to_string(i) + " of the note";
  }
  const auto noteText = [&](int n, const char* version) {
    return "[id:0000000000001]Note " + std::to_string(n) + ", " + version + body;
  };
  const auto note = [](const std::string& id, const std::string& text, std::int64_t from) {
    return Json{{"c_id", id}, {"s_account_id", 0}, {"title", "Big"}, {"content", WireText::encode(text).text},
                {"status", 1}, {"last_time", from}};
  };
  // Two pages' notes, two versions each but the second of each page, which keeps as many
  // as the service does; a page's records are one line each, made from their note's
  // first version.
  const auto pageOf = [&](int firstNote) {
    Json page = {{"jdata", Json::array()}, {"upload_ids", Json::object()}};
    for (int n = firstNote; n < firstNote + kNotes; ++n) {
      const std::string id = "big-" + std::to_string(n);
      const auto save = [&](const char* version, std::int64_t from) {
        return upload("api/note/upload", "jdata", note(id, noteText(n, version), from))["list"][0]["last_time"]
            .get<std::int64_t>();
      };
      const std::int64_t first = save("first", 0);
      std::int64_t latest = first;
      for (std::int64_t saved = 2; n == firstNote + 1 && saved < ServiceStore::kMaxVersions; ++saved) {
        latest = save("saved again", latest);
      }
      save("second", latest);
      page["jdata"].push_back(note(id, noteText(n, "first").substr(0, noteText(n, "first").find('\n')), first).dump());
      page["upload_ids"][id] = "page-upload-id-" + std::to_string(100 + n);
    }
    return page;
  };
  const auto lines = [this](int n) {
    return lineTexts(service_->sync().current("ann", RecordKind::note, "big-" + std::to_string(n))["content"]);
  };

  const Json page = pageOf(0);
  const std::int64_t before = service_->sync().clock("ann");
  int steps = 0;
  Json seenMeanwhile;
  Json storedMeanwhile;
  service_->sync().mergeOn([&](const std::function<void()>& work) {
    // Between two steps, ann's other device reads the index and saves note big-0, which
    // the page has read and merged already.
    if (++steps == 2) {
      seenMeanwhile = call("POST", "api/sync/v2/index/note", Json{{"note_timestamp", before}}.dump(), "sid=ann-2");
      const Json now = service_->sync().current("ann", RecordKind::note, "big-0");
      const std::string text = noteText(0, "second") + "\n[id:0000000000002]Typed on the other device";
      storedMeanwhile = call("POST", "api/note/upload",
                             Json{{"jdata", {note("big-0", text, now["last_time"]).dump()}}}.dump(), "sid=ann-2");
    }
    work();
  });
  const Json stored = call("POST", "api/note/upload", page.dump(), "sid=ann");
  EXPECT_GT(steps, 2) << "the page was read in one step: no other request could come between its reads";
  ASSERT_EQ(seenMeanwhile["result"], 1) << "no request was answered between the page's steps";
  EXPECT_EQ(seenMeanwhile["vdata"]["note"]["count"], 0) << "half a page was seen: " << seenMeanwhile.dump();
  EXPECT_EQ(storedMeanwhile["result"], 1) << storedMeanwhile.dump();
  ASSERT_EQ(stored["result"], 1) << stored.dump().substr(0, 500);
  EXPECT_EQ(stored["vdata"]["count"], kNotes);
  // The device kept the first line only; the other side changed that line since.
  EXPECT_EQ(lines(0), (std::vector<std::string>{"Note 0, second", "Typed on the other device"}));
  for (int n = 1; n < kNotes; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(lines(n), (std::vector<std::string>{"Note " + std::to_string(n) + ", second"}));
  }
  // The rows and versions the page replaced and pushed out are gone from the file, not
  // only from sight, once the sweep after its answer is done.
  ASSERT_TRUE(service_->sync().sweep().waitIdle(kLimit));
  EXPECT_EQ(rowsIn("records"), kNotes);
  std::size_t versions = 0;
  for (int n = 0; n < kNotes; ++n) {
    versions += service_->sync().versions("ann", RecordKind::note, "big-" + std::to_string(n)).size();
  }
  EXPECT_EQ(rowsIn("versions"), static_cast<int>(versions));
  const auto full = service_->sync().versions("ann", RecordKind::note, "big-1");
  ASSERT_EQ(full.size(), static_cast<std::size_t>(ServiceStore::kMaxVersions));
  EXPECT_EQ(lineTexts(full.front()["content"]).back(), "Note 1, saved again") << "the two oldest were pushed out";

  // The next page fails between its steps: nothing of it is stored, no receipt written.
  Json failing = pageOf(kNotes);
  std::vector<Json> untouched;
  for (int n = kNotes; n < 2 * kNotes; ++n) {
    untouched.push_back(service_->sync().current("ann", RecordKind::note, "big-" + std::to_string(n)));
  }
  const std::int64_t clock = service_->sync().clock("ann");
  steps = 0;
  service_->sync().mergeOn([&](const std::function<void()>& work) {
    if (++steps == 3) throw std::runtime_error("stopped between the page's steps");
    work();
  });
  EXPECT_EQ(service_->handle(request("POST", "api/note/upload", "sid=ann", failing.dump())).status, 500);
  service_->sync().mergeOn(nullptr);
  EXPECT_EQ(steps, 3) << "the page was read in one step";
  EXPECT_EQ(service_->sync().clock("ann"), clock);
  for (int n = kNotes; n < 2 * kNotes; ++n) {
    EXPECT_EQ(service_->sync().current("ann", RecordKind::note, "big-" + std::to_string(n)),
              untouched[static_cast<std::size_t>(n - kNotes)])
        << n;
  }
  const Json asked = call("POST", "api/sync/v1/receipts",
                          Json{{"kind", "note"}, {"uploads", failing["upload_ids"]}}.dump(), "sid=ann");
  ASSERT_EQ(asked["vdata"]["list"].size(), static_cast<std::size_t>(kNotes)) << asked.dump();
  for (const Json& receipt : asked["vdata"]["list"]) EXPECT_EQ(receipt["stored"], false) << receipt.dump();
  // Sent again under new ids, it is stored whole; the page before stays as it was.
  for (auto& [key, id] : failing["upload_ids"].items()) id = "again-" + id.get<std::string>();
  EXPECT_EQ(call("POST", "api/note/upload", failing.dump(), "sid=ann")["vdata"]["count"], kNotes);
  EXPECT_EQ(lines(kNotes), (std::vector<std::string>{"Note " + std::to_string(kNotes) + ", second"}));
  EXPECT_EQ(lines(1), (std::vector<std::string>{"Note 1, second"}));
}

// A kill between a page's transaction and the steps that delete what it replaced leaves
// retired rows and versions: nobody sees them, and the next start or upload page deletes
// them.
TEST_F(StaleUploadTest, WhatAKilledPageRetiredIsUnseenAndTheNextStartOrPageDeletesIt) {
  uploadNote("milk", 0);
  for (const bool restarted : {true, false}) {
    SCOPED_TRACE(restarted ? "a later start" : "the next page");
    ASSERT_TRUE(service_->sync().sweep().waitIdle(kLimit));
    uploadNote("milk\nbread", currentNote()["last_time"].get<std::int64_t>());
    ASSERT_TRUE(service_->sync().sweep().waitIdle(kLimit));
    ASSERT_EQ(rowsIn("records"), 1);
    const int versionsBefore = rowsIn("versions");
    {
      // What a page's transaction leaves: its replaced row and the versions it pushed
      // out retired. The sweep is held meanwhile, as a kill would leave it.
      std::lock_guard lock(store_->mutex());
      ServiceStore::Transaction transaction(*store_);
      ASSERT_TRUE(transaction.ok());
      ServiceStore::RecordRow row = *store_->recordHead("ann", RecordKind::note, "note-1");
      ASSERT_TRUE(store_->retireRecord("ann", RecordKind::note, "note-1"));
      row.time = store_->clock("ann") + 1;
      row.body = {{"c_id", "note-1"}, {"content", "tea"}, {"last_time", row.time}};
      for (std::int64_t v = 0; v < ServiceStore::kMaxVersions; ++v) {
        ASSERT_TRUE(store_->putRecord("ann", RecordKind::note, row, ServiceStore::Pushed::retired));
      }
      ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(currentNote()["content"], "tea");
    EXPECT_EQ(service_->sync().versions("ann", RecordKind::note, "note-1").size(),
              static_cast<std::size_t>(ServiceStore::kMaxVersions));
    EXPECT_EQ(service_->sync().count("ann", RecordKind::note), 1u);
    EXPECT_EQ(rowsIn("records"), 2);
    EXPECT_EQ(rowsIn("versions"), versionsBefore + ServiceStore::kMaxVersions);

    if (restarted) {
      SyncProtocol started(*store_);
      ASSERT_TRUE(started.sweep().waitIdle(kLimit));
    } else {
      upload("api/note/upload", "jdata", Json{{"c_id", "note-2"}, {"content", "jam"}});
      ASSERT_TRUE(service_->sync().sweep().waitIdle(kLimit));
    }
    EXPECT_EQ(rowsIn("records"), restarted ? 1 : 2);
    EXPECT_EQ(rowsIn("versions"), ServiceStore::kMaxVersions + (restarted ? 0 : 1));
  }
}

// A page is answered once it is stored: the deletes of what it replaced come after the
// answer, never before it.
TEST_F(StaleUploadTest, APageIsAnsweredBeforeWhatItReplacedIsDeleted) {
  // A large note, so a merge retires its replaced row.
  std::string big = "[id:0000000000001]Big";
  for (int i = 0; big.size() < 100'000; ++i) big += "\n[id:" + std::to_string(2'000'000'000'000 + i) + "]Line " + std::to_string(i);
  const std::int64_t base = uploadNote(big + "\nmilk", 0)["list"][0]["last_time"];
  uploadNote(big + "\nmilk\nbread", base);
  RetiredSweep& sweep = service_->sync().sweep();
  ASSERT_TRUE(sweep.waitIdle(kLimit));
  ASSERT_EQ(rowsIn("records"), 1);

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> held{0};
  sweep.onStep([&held, released] {
    ++held;
    released.wait();
  });
  auto answered = std::async(std::launch::async, [&] { return uploadNote(big + "\nmilk\neggs", base); });
  const bool beforeDeletes = answered.wait_for(kLimit) == std::future_status::ready;
  EXPECT_TRUE(beforeDeletes) << "the page was answered only after its deletes";
  const auto hasLines = [this] {
    const std::vector<std::string> lines = lineTexts(currentNote()["content"]);
    const std::vector<std::string> wanted = {"bread", "eggs", "milk"};
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  };
  if (beforeDeletes) {
    EXPECT_TRUE(hasLines()) << "answered before it was stored";
    EXPECT_EQ(rowsIn("records"), 2) << "the replaced row is deleted after the answer";
  }
  release.set_value();
  EXPECT_EQ(answered.get()["count"], 1);
  ASSERT_TRUE(sweep.waitIdle(kLimit));
  sweep.onStep(nullptr);
  EXPECT_GT(held.load(), 0);
  EXPECT_EQ(rowsIn("records"), 1);
  EXPECT_TRUE(hasLines());
}

// Two devices send a page of the same notes, both made from the same versions. The page
// stored second finds every note moved since its merges were made: it merges them again
// with the store let go, as it made the first merges, and is stored whole, each note
// keeping both devices' lines.
TEST_F(StaleUploadTest, APageWhoseRecordsMovedIsMergedAgainOutsideItsWriteAndStoredWhole) {
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-2", "ann"));
  constexpr int kNotes = 4;
  std::vector<std::int64_t> bases;
  for (int n = 0; n < kNotes; ++n) {
    bases.push_back(upload("api/note/upload", "jdata", pageNote(n, "seed", 0))["list"][0]["last_time"]);
  }
  const auto pageOf = [&](const std::string& line, const std::string& idPrefix) {
    Json page = {{"jdata", Json::array()}, {"upload_ids", Json::object()}};
    for (int n = 0; n < kNotes; ++n) {
      page["jdata"].push_back(pageNote(n, "seed\n" + line, bases[static_cast<std::size_t>(n)]).dump());
      page["upload_ids"]["page-" + std::to_string(n)] = idPrefix + std::to_string(n);
    }
    return page;
  };
  // Merge steps made once the other page is stored, and whether the store was let go
  // for each.
  enum class Phase { first, otherStoring, otherStored };
  Phase phase = Phase::first;
  int stepsAfter = 0;
  int stepsHolding = 0;
  service_->sync().mergeOn([&](const std::function<void()>& work) {
    if (phase == Phase::otherStored) {
      ++stepsAfter;
      // The sweep after the other page may hold the store for a moment; nothing else does.
      EXPECT_TRUE(service_->sync().sweep().waitIdle(kLimit));
      if (store_->mutex().try_lock()) {
        store_->mutex().unlock();
      } else {
        ++stepsHolding;
      }
    }
    work();
  });
  Json other;
  service_->sync().onMerged([&] {
    if (phase != Phase::first) return;
    phase = Phase::otherStoring;
    other = call("POST", "api/note/upload", pageOf("from the other device", "other-device-upload-").dump(), "sid=ann-2");
    phase = Phase::otherStored;
  });
  const Json stored = call("POST", "api/note/upload", pageOf("from this device", "this-device-upload-").dump(), "sid=ann");
  service_->sync().mergeOn(nullptr);
  service_->sync().onMerged(nullptr);
  ASSERT_EQ(other["result"], 1) << other.dump();
  ASSERT_EQ(stored["result"], 1) << stored.dump();
  EXPECT_EQ(stored["vdata"]["count"], kNotes);
  EXPECT_GT(stepsAfter, 0) << "the notes moved were merged again inside the page's write";
  EXPECT_EQ(stepsHolding, 0) << "a merge was made holding the store";
  for (int n = 0; n < kNotes; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(lineTexts(service_->sync().current("ann", RecordKind::note, "page-" + std::to_string(n))["content"]),
              (std::vector<std::string>{"from the other device", "from this device", "seed"}));
  }
}

// A page whose records move again at every try is answered busy after its last try, with
// nothing of it stored: the device sends it again after its pause, and then it is stored
// whole.
TEST_F(StaleUploadTest, APageWhoseRecordsMoveAtEveryTryIsAnsweredBusyWithNothingStored) {
  ASSERT_TRUE(service_->accounts().addSession("sid=ann-2", "ann"));
  const std::int64_t base = upload("api/note/upload", "jdata", pageNote(0, "seed", 0))["list"][0]["last_time"];
  upload("api/note/upload", "jdata", pageNote(1, "seed", 0));
  int tries = 0;
  bool saving = false;
  service_->sync().onMerged([&] {
    // The other device saves note 0 again, from its current version (its own upload's
    // merges run this too).
    if (std::exchange(saving, true)) return;
    const Json now = service_->sync().current("ann", RecordKind::note, "page-0");
    const std::string text = "seed\nsaved again " + std::to_string(++tries);
    const Json saved = call("POST", "api/note/upload",
                            Json{{"jdata", {pageNote(0, text, now["last_time"]).dump()}}}.dump(), "sid=ann-2");
    EXPECT_EQ(saved["result"], 1) << saved.dump();
    saving = false;
  });
  Json page = {{"jdata", {pageNote(0, "seed\nmine", base).dump(), pageNote(1, "seed\nmine too", base).dump()}},
               {"upload_ids", {{"page-0", "answered-busy-upload-0"}, {"page-1", "answered-busy-upload-1"}}}};
  const Reply busy = service_->handle(request("POST", "api/note/upload", "sid=ann", page.dump()));
  service_->sync().onMerged(nullptr);
  EXPECT_EQ(busy.status, 503) << busy.body;
  EXPECT_EQ(tries, SyncProtocol::kMaxMergeTries);
  EXPECT_EQ(lineTexts(service_->sync().current("ann", RecordKind::note, "page-0")["content"]),
            (std::vector<std::string>{"saved again " + std::to_string(tries), "seed"}));
  EXPECT_EQ(lineTexts(service_->sync().current("ann", RecordKind::note, "page-1")["content"]),
            (std::vector<std::string>{"seed"}));

  const Json again = call("POST", "api/note/upload", page.dump(), "sid=ann");
  ASSERT_EQ(again["result"], 1) << again.dump();
  EXPECT_EQ(again["vdata"]["count"], 2);
  EXPECT_EQ(lineTexts(service_->sync().current("ann", RecordKind::note, "page-0")["content"]),
            (std::vector<std::string>{"mine", "saved again " + std::to_string(tries), "seed"}));
  EXPECT_EQ(lineTexts(service_->sync().current("ann", RecordKind::note, "page-1")["content"]),
            (std::vector<std::string>{"mine too", "seed"}));
}

// An older program names the upload of a day whose answer never came by a digest in
// "unanswered_uploads". Upload receipts settle that case now, and the member is only
// read: its upload is served as the same upload without it, merged against the version
// it names, and no kept version is searched for it.
TEST_F(StaleUploadTest, AnUploadNamingAnUnansweredUploadByItsDigestIsServedAsAnyOther) {
  std::vector<std::vector<std::string>> outcomes;
  for (const bool named : {false, true}) {
    const std::string id = named ? "zqcal_mdays_20240202" : "zqcal_mdays_20240201";
    const auto send = [&](const Json& record, Json extra = Json::object()) {
      const Json reply = upload("api/data/v1/upload", "jdata", record, std::move(extra));
      return reply["list"][0]["cd_mdtoken"].get<std::int64_t>();
    };
    const std::int64_t base = send(dayRecord("Bread\nMilk", 0, id));
    send(dayRecord("Bread\nMilk 2", base, id));
    const Json extra = named ? Json{{"unanswered_uploads", {{id + "-0", std::string(64, 'a')}}}} : Json::object();
    send(dayRecord("Bread rye\nMilk", base, id), extra);
    outcomes.push_back(lineTexts(service_->sync().current("ann", RecordKind::data, id)["sContent"]));
  }
  EXPECT_EQ(outcomes[0], (std::vector<std::string>{"Bread rye", "Milk 2"}));
  EXPECT_EQ(outcomes[1], outcomes[0]);
}

// Events are single records: each member a device changed from the version it started
// from is kept; where both changed one member, the later upload's value stands.
TEST_F(StaleUploadTest, AnEventFromAnOlderVersionKeepsTheMembersChangedSince) {
  const auto event = [this](std::int64_t base, const char* contents, const char* start, int status = 1) {
    return upload("api/event/v1/upload", "edata",
                  {{"e_cid", "ev-1"}, {"s_account_id", 0}, {"e_contents", contents}, {"e_start", start},
                   {"e_status", status}, {"e_last_time", base}});
  };
  const auto current = [this] { return service_->sync().current("ann", RecordKind::event, "ev-1"); };
  const std::int64_t base = event(0, "Dentist", "2024-01-02 09:00")["list"][0]["e_last_time"];
  const std::string emid = current()["e_mid"];
  event(base, "Dentist, bring card", "2024-01-02 09:00");
  const Json late = event(base, "Dentist", "2024-01-03 09:00");
  EXPECT_EQ(current()["e_contents"], "Dentist, bring card");
  EXPECT_EQ(current()["e_start"], "2024-01-03 09:00");
  EXPECT_EQ(late["list"][0]["e_mid"], emid);
  EXPECT_GT(current()["e_last_time"].get<std::int64_t>(), late["list"][0]["e_last_time"].get<std::int64_t>());

  const std::int64_t now = current()["e_last_time"];
  event(now, "Dentist at ten", "2024-01-03 09:00");
  event(now, "Dentist at eleven", "2024-01-03 09:00");
  EXPECT_EQ(current()["e_contents"], "Dentist at eleven");
}

// An event's start, end, all-day time and zone offset are one member: two devices that
// changed its timing apart leave the later upload's timing whole, never a start of one
// and an end of the other; a change of another member on the other side stays.
TEST_F(StaleUploadTest, AnEventsTimingMergesAsOneMember) {
  struct Timing {
    std::string contents;
    std::string start;
    std::optional<std::string> end;  // none: the device sends no end
  };
  struct Case {
    const char* name;
    Timing base;
    Timing first;   // stored from the base
    Timing second;  // uploaded from the base too
    Timing expected;
  };
  const Timing base{"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-12T09:00:00.000+0800"};
  const Case cases[] = {
      {"moved on one side, a new end on the other: the later timing whole", base,
       {"Trip", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"},
       {"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-14T09:00:00.000+0800"},
       {"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-14T09:00:00.000+0800"}},
      {"the same the other way round", base,
       {"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-14T09:00:00.000+0800"},
       {"Trip", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"},
       {"Trip", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"}},
      {"made all-day in another zone on one side, a new end on the other", base,
       {"Trip", "2024-01-11T00:00:00.000+0100", std::nullopt},
       {"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-13T09:00:00.000+0800"},
       {"Trip", "2024-01-10T09:00:00.000+0800", "2024-01-13T09:00:00.000+0800"}},
      {"the end dropped on the later side goes", base,
       {"Trip", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"},
       {"Trip", "2024-01-11T00:00:00.000+0800", std::nullopt},
       {"Trip", "2024-01-11T00:00:00.000+0800", std::nullopt}},
      {"the timing left alone on the later side keeps the earlier one's", base,
       {"Trip", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"}, {"Trip north", base.start, base.end},
       {"Trip north", "2024-01-15T09:00:00.000+0800", "2024-01-17T09:00:00.000+0800"}},
  };
  const auto current = [this] { return service_->sync().current("ann", RecordKind::event, "ev-timing"); };
  const auto send = [this](const Timing& t, std::int64_t from) {
    Json event = {{"e_cid", "ev-timing"}, {"s_account_id", 0}, {"e_contents", t.contents}, {"e_start", t.start},
                  {"e_status", 1}, {"e_last_time", from}};
    if (t.end) event["e_end"] = *t.end;
    return upload("api/event/v1/upload", "edata", event)["list"][0]["e_last_time"].get<std::int64_t>();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores its base over the event's current version first.
    const std::int64_t from = send(c.base, current().is_null() ? 0 : current()["e_last_time"].get<std::int64_t>());
    send(c.first, from);
    send(c.second, from);
    const Json now = current();
    EXPECT_EQ(now["e_contents"], c.expected.contents);
    EXPECT_EQ(now["e_start"], c.expected.start);
    EXPECT_EQ(now.contains("e_end") ? std::optional<std::string>(now["e_end"]) : std::nullopt, c.expected.end);
  }
}

// The version an upload was made from is found by its stored time. A database written
// before versions kept their time gains it from each body when opened: an upload made
// from one of its versions still has its base, and a body that is not JSON, or holds no
// whole-number time, is only never a base.
TEST(StaleUploadBase, AnOlderDatabasesVersionsAreFoundByTheirTime) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  std::string error;
  std::int64_t base = 0;
  {
    auto store = ServiceStore::open(path, error);
    ASSERT_TRUE(store) << error;
    SyncProtocol sync(*store);
    const auto first = sync.put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", "milk%0D%0Abread"}});
    ASSERT_TRUE(first && sync.put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", "milk%0D%0Atea"}}));
    base = *first;
  }
  {
    // Back to the older layout, with versions no time could be read from.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string older = "DROP TRIGGER versions_untimed_insert; DROP TABLE versions_untimed;"
                              "DROP INDEX versions_by_time; ALTER TABLE versions DROP COLUMN time;"
                              "INSERT INTO versions(mid, kind, key, body) VALUES"
                              "  ('ann', 2, 'note-1', 'not json'), ('ann', 2, 'note-1', '{\"last_time\":\"" +
                              std::to_string(base) + "\"}');";
    EXPECT_EQ(sqlite3_exec(db, older.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  const auto found = store->versionAt("ann", RecordKind::note, "note-1", base);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["content"], "milk%0D%0Abread");
  // Stored from now on with its time.
  SyncProtocol sync(*store);
  const auto later = sync.put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", "jam"}});
  ASSERT_TRUE(later);
  EXPECT_EQ((*store->versionAt("ann", RecordKind::note, "note-1", *later))["content"], "jam");
}

// A file the service shares with a build that kept no time column beside a version's
// body (`scripts/run-local` keeps one data folder for every commit it runs).
class StaleUploadOnDiskTest : public StaleUploadTest {
 protected:
  StaleUploadOnDiskTest() { storePath_ = (home_.home() / "service.db").string(); }

  // Stores the newest version again as that build stores one: a plain insert of its body.
  void restoreNewestAsOlderBuild() {
    // The sweep after an upload writes too: the file is left to this connection.
    ASSERT_TRUE(service_->sync().sweep().waitIdle(kLimit));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath_.c_str(), &db), SQLITE_OK);
    const char* older =
        "CREATE TEMP TABLE newest AS SELECT * FROM versions WHERE seq = (SELECT MAX(seq) FROM versions);"
        "DELETE FROM versions WHERE seq = (SELECT seq FROM newest);"
        "INSERT INTO versions(mid, kind, key, body) SELECT mid, kind, key, body FROM newest;";
    EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  test::TempHome home_;
};

// "Bread" became "Bread rye" through the older build; another device changed another line
// since, and an upload made from "Bread rye" merges against it: the line stands once.
TEST_F(StaleUploadOnDiskTest, AVersionStoredWithoutItsTimeIsFoundAsAnUploadsBase) {
  struct Case {
    const char* name;
    RecordKind kind;
    bool filled;  // the service gave it its time before the upload came
  };
  const Case cases[] = {
      {"a day", RecordKind::data, false},
      {"a note", RecordKind::note, false},
      {"a day, its time filled", RecordKind::data, true},
      {"a note, its time filled", RecordKind::note, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool day = c.kind == RecordKind::data;
    const std::string id = day ? "zqcal_mdays_2024030" + std::to_string(++round) : "note-" + std::to_string(++round);
    const char* text = day ? "sContent" : "content";
    const char* time = recordTimeKey(c.kind);
    const auto send = [&](const std::string& content, std::int64_t base) {
      if (day) return upload("api/data/v1/upload", "jdata", dayRecord(content, base, id))["list"][0]["cd_mdtoken"].get<std::int64_t>();
      const Json note = {{"c_id", id}, {"s_account_id", 0}, {"title", WireText::encode("Shopping").text},
                         {"content", WireText::encode(content).text}, {"status", 1}, {time, base}};
      return upload("api/note/upload", "jdata", note)["list"][0][time].get<std::int64_t>();
    };
    const auto current = [&] { return service_->sync().current("ann", c.kind, id); };

    const std::int64_t first = send("Bread\nMilk", 0);
    const std::int64_t older = send("Bread rye\nMilk", first);
    restoreNewestAsOlderBuild();
    if (c.filled) EXPECT_GT(store_->fillVersionTimes(), 0);
    send("Bread rye\nMilk 2", older);
    send("Bread rye sliced\nMilk", older);
    EXPECT_EQ(lineTexts(current()[text]), (std::vector<std::string>{"Bread rye sliced", "Milk 2"}));
  }
}

// The first start after the upgrade opens the file without reading its bodies; their
// times are filled once it listens, a committed batch at a time, and until then a
// look-up by time reads the body. A start after a stop between batches goes on.
TEST(StaleUploadBase, AnUpgradedDatabasesVersionsGetTheirTimeInBatchesAfterTheOpen) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  std::string error;
  std::vector<std::int64_t> times;
  {
    auto store = ServiceStore::open(path, error);
    ASSERT_TRUE(store) << error;
    SyncProtocol sync(*store);
    for (const char* content : {"milk", "milk%0D%0Abread", "milk%0D%0Atea"}) {
      const auto stored = sync.put("ann", RecordKind::note, Json{{"c_id", "note-1"}, {"content", content}});
      ASSERT_TRUE(stored);
      times.push_back(*stored);
    }
  }
  const auto untimed = [&] {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM versions WHERE time IS NULL", -1, &count, nullptr);
    const int n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return n;
  };
  {
    // Back to the layout before versions kept their time.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "DROP TRIGGER versions_untimed_insert; DROP TABLE versions_untimed;"
                           "DROP INDEX versions_by_time; ALTER TABLE versions DROP COLUMN time;"
                           "INSERT INTO versions(mid, kind, key, body) VALUES('ann', 2, 'note-2', 'not JSON');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  {
    auto store = ServiceStore::open(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(untimed(), 4) << "the open read no body";
    const auto unfilled = store->versionAt("ann", RecordKind::note, "note-1", times[2]);
    ASSERT_TRUE(unfilled) << "a version not filled yet is found by the time its body holds";
    EXPECT_EQ((*unfilled)["content"], "milk%0D%0Atea");
    EXPECT_EQ(store->fillVersionTimes(1), 1);
  }
  EXPECT_EQ(untimed(), 3) << "the batch was kept";
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  // A batch ends by its time too, having done one version at least. A body that is no
  // JSON (the last) holds no time, and the fill goes past it.
  EXPECT_EQ(store->fillVersionTimes(500, 8 << 20, std::chrono::milliseconds(0)), 1);
  EXPECT_EQ(store->fillVersionTimes(500, 8 << 20, std::chrono::hours(1)), 2);
  EXPECT_EQ(store->fillVersionTimes(), 0);
  EXPECT_EQ(untimed(), 1);
  for (std::size_t i = 0; i < times.size(); ++i) {
    const auto found = store->versionAt("ann", RecordKind::note, "note-1", times[i]);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ((*found)[recordTimeKey(RecordKind::note)], times[i]);
  }
}

}  // namespace
}  // namespace moravin::service
