// Opening and reading the three record boxes at their expected sizes (10,000 events, 7,300
// day items, 1,000 notes), and writing 1,000 records one by one or as one batch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "services/calendar/usermodel/hive_db.h"
#include "utils/file_sync.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;

// The three sizes add up to 18,300, the count that a full open-and-read pass should show in its
// "records" counter.
constexpr int kEvents = 10'000;
constexpr int kItems = 7'300;  // twenty years of days
constexpr int kNotes = 1'000;

// makeEvent picks a rule by i % 6, so that divisor must change together with the number of
// entries: a shorter list would be read past its end, and an added rule would not be used. Event
// 3, for example, gets the rule with "LUNAR:FREQ":"YEARLY" and a null FREQ.
const char* const kRules[] = {
    R"({"RRULE":{"FREQ":"DAILY","LUNAR:FREQ":null,"COUNT":1}})",
    R"({"RRULE":{"FREQ":"WEEKLY","LUNAR:FREQ":null,"BYWEEK":"MO,WE,FR"}})",
    R"({"RRULE":{"FREQ":"MONTHLY","LUNAR:FREQ":null,"BYMONTHDAY":31,"COUNT":12}})",
    R"({"RRULE":{"FREQ":null,"LUNAR:FREQ":"YEARLY","BYMONTHDAY":15,"BYMONTH":8}})",
    R"({"RRULE":{"FREQ":"WORKDAYLY","LUNAR:FREQ":null,"COUNT":20}})",
    R"({"RRULE":{"FREQ":"CUSTOMDAY","LUNAR:FREQ":null,"CUSTOMCOUNT":3,"UNTIL":"20301231T235959"}})",
};

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The same i gives an event with the same field values on every call, which filledDirectory relies
// on. For i = 13 the date is 2018-02-14: 2015 + 3, 1 + 1 and 1 + 13. Days stop at 28, so the date
// exists in each month, February included.
std::shared_ptr<EventTable> makeEvent(int i) {
  auto e = std::make_shared<EventTable>();
  const std::string date = std::to_string(2015 + i % 10) + "-" + twoDigits(1 + i % 12) + "-" + twoDigits(1 + i % 28);
  e->ev_id = 100000 + i;
  e->u_id = 0;
  e->pj_id = 0;
  e->u_mid = "a1b2c3d4e5";
  e->ev_mid = "";
  // 20150101 + i counts up as a plain integer, not as a calendar date, so it can spell days that
  // do not exist. It is the part that keeps the keys apart, because 100 + i % 900 starts again
  // after 900 events.
  e->ev_unique_id = "event-" + std::to_string(20150101 + i) + "-081010-" + std::to_string(100 + i % 900) + "-0";
  e->ev_date = "";
  e->ev_content = "[id:0305080910" + std::to_string(100 + i % 900) + "][tsp:1709626150]Team meeting number " +
                  std::to_string(i) + " in the large room";
  e->ev_type = 1 + i % 3;
  e->ev_start_date = date + "T00:00:00.000+0800";
  e->ev_end_date = "";
  e->ev_subs = "";
  e->ev_status = 1;
  e->set_ev_recurrence(kRules[i % 6]);
  e->set_ev_reminder(R"({"h":9,"m":30,"list":[{"d":0,"h":9,"m":0},{"d":-1,"h":20,"m":0}]})");
  e->set_ev_info(R"({"CMPEDATE":"20240305,20240306","COUNTDOWNTYPE":2})");
  e->ev_cdate = "2024-03-05T08:09:10.123000Z";
  e->ev_mdate = "2024-03-05T08:09:10.123000Z";
  e->ev_stime = 1709626150;
  e->ev_mtime = false;
  return e;
}

// Sizes vary on purpose of i: a fifth of the items carry a colour and a tenth also carry a
// history. Item 5 has the colour only, item 10 has both, and item 7 has neither.
std::shared_ptr<ItemTable> makeItem(int i) {
  auto it = std::make_shared<ItemTable>();
  it->it_id = 5000 + i;
  it->u_id = 0;
  it->pj_id = 0;
  it->u_mid = "a1b2c3d4e5";
  it->it_unique_id = "zqcal_mdays_" + std::to_string(20050101 + i);
  it->it_bgcolor = i % 5 == 0 ? "ffeedd" : "";
  it->it_content = "[id:0305080910123][tsp:1709626150]buy milk\n[+][id:0305080910124]call the bank about the card\n"
                   "<font color=\"#ffff0000\">[id:0305080910125]dentist at 15:00</font>";
  it->it_appinfo = "";
  it->it_cdate = "2024-03-05T08:09:10.123000Z";
  it->it_mdate = "2024-03-05T08:09:10.123000Z";
  it->it_stime = 1709626150;
  it->it_mtime = false;
  it->it_history = i % 10 == 0 ? R"({"history":[{"it_content":"buy milk","it_mdate":"2024-03-04T08:09:10.123000Z"}]})"
                               : "";
  return it;
}

std::shared_ptr<NoteTable> makeNote(int i) {
  auto n = std::make_shared<NoteTable>();
  n->u_mid = "a1b2c3d4e5";
  n->nt_status = 1;
  n->nt_type = 1;
  // The last part, 100000 + i, makes the key unique; the two digits from i % 60 repeat every sixty
  // notes.
  n->nt_unique_id = "note_20240305-0809" + twoDigits(i % 60) + "-" + std::to_string(100000 + i);
  n->nt_bgcolor = "ccddee";
  n->nt_title = "Note " + std::to_string(i);
  n->nt_content = std::string(400, 'x') + "\n[+]done line\nanother line";
  n->nt_info = R"({"bgColor":"112233","textColor":"445566"})";
  n->initInfo();
  n->nt_cdate = "2024-03-05T08:09:10.123000Z";
  n->nt_mdate = "2024-03-05T08:09:10.123000Z";
  return n;
}

std::string tempDir() {
  // mkdtemp overwrites the six X characters in this buffer, so the string must be writable, and
  // afterwards it holds the real path that is returned.
  std::string pattern = (fs::temp_directory_path() / "moravin-box-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Boxes at full size, written once for all open-and-read runs.
const std::string& filledDirectory() {
  // A function-local static runs the lambda on the first call only, so the cost of filling falls
  // outside the timed loops, and later benchmarks reuse the same folder.
  static const std::string dir = [] {
    std::string d = tempDir();
    if (!HiveDb::open(d).isOk()) std::abort();
    RecordBox<EventTable>::Entries events;
    // Two equal events are built here, one for the key and one for the value. The first is a
    // temporary, but it lives until emplace_back has finished, so the key reference stays valid.
    for (int i = 0; i < kEvents; ++i) events.emplace_back(*makeEvent(i)->ev_unique_id, makeEvent(i));
    RecordBox<ItemTable>::Entries items;
    for (int i = 0; i < kItems; ++i) items.emplace_back(*makeItem(i)->it_unique_id, makeItem(i));
    RecordBox<NoteTable>::Entries notes;
    for (int i = 0; i < kNotes; ++i) {
      auto n = makeNote(i);
      notes.emplace_back(*n->nt_unique_id, n);
    }
    // A half-filled folder would give plausible figures for the wrong amount of data, so a failed
    // write ends the program.
    if (!HiveDb::eventTable()->putAll(events).isOk() || !HiveDb::itemTable()->putAll(items).isOk() ||
        !HiveDb::noteTable()->putAll(notes).isOk()) {
      std::abort();
    }
    // The boxes are closed again so that each timed pass begins by opening them from the files.
    HiveDb::close();
    return d;
  }();
  return dir;
}

void BM_OpenAndReadAllThreeBoxes(benchmark::State& state) {
  const std::string& dir = filledDirectory();
  size_t records = 0;
  for (auto _ : state) {
    if (!HiveDb::open(dir).isOk()) state.SkipWithError("open failed");
    // Summing the three sizes uses the result of every read, and DoNotOptimize below keeps the
    // compiler from dropping the sum.
    records = HiveDb::eventTable()->values().size() + HiveDb::itemTable()->values().size() +
              HiveDb::noteTable()->values().size();
    benchmark::DoNotOptimize(records);
    state.PauseTiming();  // the program keeps its boxes open; closing is not part of it
    HiveDb::close();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["MiB"] = static_cast<double>(fs::file_size(dir + "/event_table.box") +
                                              fs::file_size(dir + "/item_table.box") +
                                              fs::file_size(dir + "/note_table.box")) /
                          (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenAndReadAllThreeBoxes)->Unit(benchmark::kMillisecond);

// Which box costs what: events parse their rule, reminder and extras on reading.
void BM_OpenOneBox(benchmark::State& state, const char* name, int typeId) {
  const std::string& dir = filledDirectory();
  // The adapter is looked up by type id, which must belong to the record kind held in the named
  // box. The registrations below pair 2 with events, 1 with items and 3 with notes.
  const HiveAdapter* adapter = HiveDb::registry().find(typeId);
  for (auto _ : state) {
    // The box is built directly instead of through HiveDb::open, so the figure covers one box and
    // not all three.
    auto box = std::make_unique<HiveBox>(dir, name, *adapter, HiveDb::registry());
    if (!box->open().isOk()) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(box->values());
    state.PauseTiming();
    // Destroying the box happens while the clock is paused, which leaves opening and reading as
    // the measured work.
    box.reset();
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(BM_OpenOneBox, events, "event_table", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenOneBox, items, "item_table", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenOneBox, notes, "note_table", 3)->Unit(benchmark::kMillisecond);

void BM_Put1000(benchmark::State& state) {
  // The argument chooses the path: 0 puts the events one at a time, 1 hands them over in one
  // putAll.
  const bool batch = state.range(0) != 0;
  std::vector<std::shared_ptr<EventTable>> events;
  // The events are built once, before the loop, so the cost of making them stays out of both
  // figures.
  for (int i = 0; i < 1000; ++i) events.push_back(makeEvent(i));
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass gets an empty folder. With a reused one, the second pass would replace stored
    // records instead of adding new ones.
    const std::string dir = tempDir();
    if (!HiveDb::open(dir).isOk()) state.SkipWithError("open failed");
    auto* box = HiveDb::eventTable();
    state.ResumeTiming();
    if (batch) {
      // Building the entry list is inside the timed part, so the batch figure includes it.
      RecordBox<EventTable>::Entries entries;
      for (const auto& e : events) entries.emplace_back(*e->ev_unique_id, e);
      if (!box->putAll(entries).isOk()) state.SkipWithError("put failed");
    } else {
      for (const auto& e : events) {
        if (!box->put(*e->ev_unique_id, e).isOk()) state.SkipWithError("put failed");
      }
    }
    state.PauseTiming();
    HiveDb::close();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Put1000)->Arg(0)->Arg(1)->ArgNames({"batch"})->Unit(benchmark::kMillisecond);

// 1,000 saves of already stored events: every one appends and supersedes, so compaction runs.
void BM_Resave1000(benchmark::State& state) {
  std::vector<std::shared_ptr<EventTable>> events;
  for (int i = 0; i < 1000; ++i) events.push_back(makeEvent(i));
  const std::string dir = tempDir();
  if (!HiveDb::open(dir).isOk()) state.SkipWithError("open failed");
  auto* box = HiveDb::eventTable();
  // This first round stores every key before timing starts, so each put in the loop below replaces
  // an existing record. The box stays open across passes, and each pass continues from the file
  // the last one left.
  for (const auto& e : events) (void)box->put(*e->ev_unique_id, e);
  for (auto _ : state) {
    for (const auto& e : events) {
      if (!box->put(*e->ev_unique_id, e).isOk()) state.SkipWithError("put failed");
    }
  }
  HiveDb::close();
  fs::remove_all(dir);
}
BENCHMARK(BM_Resave1000)->Unit(benchmark::kMillisecond);

// One save as the user makes it: a single put, flushed to the disk before it counts. With
// flush:0 the flushes are skipped, which is what a put cost before boxes flushed.
void BM_PutOneFlushed(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  FileSync::Ops previous;
  if (!flush) previous = FileSync::setOps({[](int) { return 0; }, [](int) { return 0; }});
  const std::string dir = tempDir();
  if (!HiveDb::open(dir).isOk()) state.SkipWithError("open failed");
  auto* box = HiveDb::eventTable();
  int i = 0;
  for (auto _ : state) {
    // The counter runs on across passes, so each put adds a new key. Building the event is timed
    // too and is part of both the flush:1 and flush:0 figures.
    auto e = makeEvent(i++);
    if (!box->put(*e->ev_unique_id, e).isOk()) state.SkipWithError("put failed");
  }
  HiveDb::close();
  fs::remove_all(dir);
  if (!flush) FileSync::setOps(std::move(previous));
}
BENCHMARK(BM_PutOneFlushed)->Arg(1)->Arg(0)->ArgNames({"flush"})->Unit(benchmark::kMillisecond);

// A sync page: 300 new records stored as one batch (one flush).
void BM_Put300Batch(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  FileSync::Ops previous;
  if (!flush) previous = FileSync::setOps({[](int) { return 0; }, [](int) { return 0; }});
  const std::string dir = tempDir();
  if (!HiveDb::open(dir).isOk()) state.SkipWithError("open failed");
  auto* box = HiveDb::eventTable();
  // Carried across passes so that every page is new: the first pass stores events 0 to 299, the
  // second 300 to 599.
  int next = 0;
  for (auto _ : state) {
    // Making the records and the entry list is left out here, so only putAll is measured.
    state.PauseTiming();
    RecordBox<EventTable>::Entries entries;
    for (int k = 0; k < 300; ++k) {
      auto e = makeEvent(next++);
      entries.emplace_back(*e->ev_unique_id, e);
    }
    state.ResumeTiming();
    if (!box->putAll(entries).isOk()) state.SkipWithError("put failed");
  }
  HiveDb::close();
  fs::remove_all(dir);
  if (!flush) FileSync::setOps(std::move(previous));
}
BENCHMARK(BM_Put300Batch)->Arg(1)->Arg(0)->ArgNames({"flush"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin


// The macro defines main, which must be at global scope, so it stands outside both namespaces.
BENCHMARK_MAIN();
