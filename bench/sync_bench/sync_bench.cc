// The sync of a heavy user (10,000 events, 7,300 day items, 1,000 notes) against the fake
// sync peer on loopback. BM_HeavyUserIndex: the index request, the reply decoded (on the
// worker, it is large), read as index records and handed to engines that only count
// rows. BM_HeavyUserFirstSync: the three real engines fill empty record boxes from the
// peer, with the longest main-loop turn meanwhile (a 1-ms timer's worst lateness).
// BM_HeavyUserUnchangedSync: a run after that, with nothing changed on either side. The
// *LocalService variants run the same two against the local service program
// (build/bin/moravin-service, SQLite on disk) instead of the in-process peer.
// BM_HeavyUserFirstUpload: the other way round, a device whose boxes hold 1,500 of those
// day items and 300 notes made there and never sent uploads them to an empty account
// (each page's texts kept with its records on the disk before the page goes; each
// confirmation written record by record, which all the heavy user's records would take
// longer than a run is waited for).
// BM_EventExtrasDecode: a downloaded event's extras of the given size, built so that each
// decoding pass shrinks them by two characters (a hostile or garbled server value).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <giomm/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fakes/fake_cloud.h"
#include "fakes/fake_sync_peer.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "net/http/base_client.h"
#include "services/auth/account_net_binding.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/sync/sync_engine.h"
#include "services/sync/sync_index_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "service/service_store.h"
#include "service/sync_protocol.h"
#include "support/main_loop.h"
#include "support/service_process.h"
#include "support/temp_home.h"
#include "bench/common/bench_data_context.h"
#include "bench/common/heavy_user_data.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/sync/event_download.h"
#include "services/sync/note_download.h"
#include "services/sync/sync_data_service.h"
#include "services/sync/sync_event_service.h"
#include "services/sync/sync_note_service.h"
#include "utils/date_util/clock.h"

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include "bench/common/bench_iterations.h"

namespace moravin {
namespace {

constexpr int kEvents = 10'000;
constexpr int kItems = 7'300;
constexpr int kNotes = 1'000;

template <class Part>
class CountingEngine final : public SyncEngine<Part> {
 public:
  explicit CountingEngine(ESyncType kind) : SyncEngine<Part>(kind, "bench_unused_timestamp") {}
  void startSync(std::optional<std::int64_t>, const Part& part) override {
    rows = part.list.size();
    ++runs;
  }
  std::size_t rows = 0;
  int runs = 0;
};

void BM_HeavyUserIndex(benchmark::State& state) {
  Gio::init();  // the services' cancellables are giomm wrappers
  test::TempHome home;
  std::string error;
  if (!SharedPref::initAt(home.documentsDir(), error)) {
    std::fprintf(stderr, "store: %s\n", error.c_str());
    std::exit(1);
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  test::FakeSyncPeer peer(cloud);
  peer.addAccount("sid=heavy", "heavy");
  for (int n = 0; n < kItems; ++n) {
    peer.putDayItem("heavy", {{"sUniqueID", fmt::format("zqcal_mdays_{:08d}", 20060101 + n)}, {"sCDate", "2006-01-01"}});
  }
  for (int n = 0; n < kEvents; ++n) peer.putEvent("heavy", {{"e_cid", fmt::format("ev_{:06d}", n)}});
  for (int n = 0; n < kNotes; ++n) peer.putNote("heavy", {{"c_id", fmt::format("note_{:06d}", n)}});

  SecretStore secrets;
  Event bus;
  auto& auth = Registry::instance().put(std::make_unique<AuthService>(secrets, bus), true);
  AccountNetBinding::install();  // requests carry the signed-in account's cookie
  Account account;
  account.loginType = 1;
  account.uMid = "heavy";
  account.cookie = "sid=heavy";
  auth.setCurrentAccount(account);
  BaseClient::init();

  CountingEngine<SyncIndex::DataIndexResp> data(ESyncType::data);
  CountingEngine<SyncIndex::EventIndexResp> events(ESyncType::event);
  CountingEngine<SyncIndex::NoteIndexResp> notes(ESyncType::note);
  auto& index = Registry::instance().put(std::make_unique<SyncIndexService>(), true);
  index.setEngines(&data, &events, &notes);

  // A failed query completes through the index's own signal, not the engines: without
  // it a refused request (a wrong cookie) left the loop waiting for rows that never come.
  int failures = 0;
  index.signalComplete().connect([&](ESyncType, const SyncResult&, std::uint64_t) { ++failures; });
  std::uint64_t run = 0;
  for (auto _ : state) {
    ++run;
    index.queryIndex(ESyncType::dataEventNote, 1, run);
    if (!test::pumpUntil([&] { return failures > 0 || notes.runs == static_cast<int>(run); })) {
      state.SkipWithError("the index did not arrive");
      break;
    }
    if (failures > 0) {
      state.SkipWithError("the index query failed");
      break;
    }
  }
  if (data.rows != kItems || events.rows != kEvents || notes.rows != kNotes) {
    state.SkipWithError("the engines did not get every row");
  }
  state.counters["rows"] = static_cast<double>(data.rows + events.rows + notes.rows);

  BaseClient::shutdown();
  Registry::instance().clear();
  SharedPref::resetForTest();
}
BENCHMARK(BM_HeavyUserIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(10));


class BenchAccount final : public CalendarAccount {
 public:
  [[nodiscard]] bool isSignedIn() const override { return true; }
  [[nodiscard]] std::string syncUMid() const override { return "heavy"; }
  [[nodiscard]] std::int64_t currentSubAccount() const override { return 0; }
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override { return {}; }
};

// The heavy user's records, as another device uploaded them: day items, events, notes.
std::array<std::vector<nlohmann::ordered_json>, 3> heavyRecords() {
  std::array<std::vector<nlohmann::ordered_json>, 3> out;
  const auto layout = HeavyUserData::Layout{};
  for (int n = 0; n < HeavyUserData::kItems; ++n) {
    out[0].push_back(nlohmann::ordered_json::parse(SyncDataService::uploadText(*HeavyUserData::itemOf(n, layout), "other")));
  }
  for (int n = 0; n < HeavyUserData::kEvents; ++n) {
    auto record = nlohmann::ordered_json::parse(SyncEventService::uploadText(*HeavyUserData::eventOf(n, layout)));
    record["e_reminder_v2"] = record["e_reminder"];
    record.erase("e_reminder");
    out[1].push_back(std::move(record));
  }
  for (int n = 0; n < kNotes; ++n) {
    NoteTable note;
    note.nt_unique_id = fmt::format("note_20240312-0105{:02d}-{:03d}", n / 1000, n % 1000);
    note.nt_title = fmt::format("Note {}", n);
    note.nt_content = fmt::format("[+]Done {}\nOpen line {}\nAnother line", n, n);
    note.nt_status = 1;
    note.nt_type = 1;
    note.nt_mdate = "2024-03-12T01:05:07.042000Z";
    out[2].push_back(nlohmann::ordered_json::parse(SyncNoteService::uploadText(note)));
  }
  return out;
}

void seedPeer(test::FakeSyncPeer& peer) {
  const auto records = heavyRecords();
  for (const auto& r : records[0]) peer.putDayItem("heavy", r);
  for (const auto& r : records[1]) peer.putEvent("heavy", r);
  for (const auto& r : records[2]) peer.putNote("heavy", r);
}

// The same records in the local service's database under `dataDir`, with the session.
void seedService(const std::filesystem::path& dataDir) {
  std::filesystem::create_directories(dataDir);
  std::string error;
  auto store = service::ServiceStore::open((dataDir / "service.db").string(), error);
  if (!store) {
    std::fprintf(stderr, "service store: %s\n", error.c_str());
    std::abort();
  }
  {
    std::lock_guard lock(store->mutex());
    if (!store->ensureAccount("heavy") || !store->addSession("sid=heavy", "heavy")) std::abort();
  }
  service::SyncProtocol sync(*store);
  const auto records = heavyRecords();
  const service::RecordKind kinds[] = {service::RecordKind::data, service::RecordKind::event, service::RecordKind::note};
  for (int k = 0; k < 3; ++k) {
    if (!sync.putMany("heavy", kinds[k], records[k])) std::abort();
  }
}

// One signed-in device over fresh record boxes, its engines handed to the index.
struct Device {
  explicit Device(const std::filesystem::path& folder) {
    if (!HiveDb::open(folder.string()).isOk()) std::abort();
    items = std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account, context, Clock::system());
    events = std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account, context, Clock::system());
    notes = std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), account, context, Clock::system());
    items->initCalendarDataService();
    events->initCalendarEventService();
    notes->initCalendarNoteService();
    dataEngine = std::make_unique<SyncDataService>(*items);
    eventEngine = std::make_unique<SyncEventService>(*events);
    noteEngine = std::make_unique<SyncNoteService>(*notes);
    for (SyncEngineBase* e : std::initializer_list<SyncEngineBase*>{dataEngine.get(), eventEngine.get(), noteEngine.get()}) {
      e->signalComplete().connect([this, e](std::uint64_t) {
        ++completed;
        if (!e->syncResult().succeeded()) ++failed;
        moved += e->syncResult().downloadCount() + e->syncResult().uploadCount();
      });
    }
  }
  ~Device() {
    dataEngine.reset();
    eventEngine.reset();
    noteEngine.reset();
    items.reset();
    events.reset();
    notes.reset();
    HiveDb::close();
  }

  BenchAccount account;
  BenchDataContext context;
  std::unique_ptr<CalendarDataService> items;
  std::unique_ptr<CalendarEventService> events;
  std::unique_ptr<CalendarNoteService> notes;
  std::unique_ptr<SyncDataService> dataEngine;
  std::unique_ptr<SyncEventService> eventEngine;
  std::unique_ptr<SyncNoteService> noteEngine;
  int completed = 0;
  int failed = 0;
  std::int64_t moved = 0;
};

// Worst lateness of a 1-ms timer on the default main context while it runs: the
// longest stretch the loop spent in one turn. On a loaded machine that stretch also
// holds time the thread waited for a processor, so the thread's own processor time
// over the same stretch is kept beside it: the work the turn itself did.
class TurnWatch final {
 public:
  TurnWatch() {
    last_ = std::chrono::steady_clock::now();
    lastCpu_ = threadCpu();
    source_ = g_timeout_add(1, &TurnWatch::tick, this);
  }
  ~TurnWatch() { g_source_remove(source_); }
  [[nodiscard]] double longestMs() const { return longest_.count() / 1000.0; }
  [[nodiscard]] double longestCpuMs() const { return longestCpu_.count() / 1000.0; }

 private:
  static std::chrono::microseconds threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::nanoseconds(ts.tv_nsec));
  }
  static gboolean tick(gpointer self) {
    auto* w = static_cast<TurnWatch*>(self);
    const auto now = std::chrono::steady_clock::now();
    const auto cpu = threadCpu();
    w->longest_ = std::max(w->longest_, std::chrono::duration_cast<std::chrono::microseconds>(now - w->last_));
    w->longestCpu_ = std::max(w->longestCpu_, cpu - w->lastCpu_);
    w->last_ = now;
    w->lastCpu_ = cpu;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  std::chrono::steady_clock::time_point last_;
  std::chrono::microseconds lastCpu_{0};
  std::chrono::microseconds longest_{0};
  std::chrono::microseconds longestCpu_{0};
};

// A process-wide set-up for the two sync benchmarks: store, account, peer, index.
struct SyncWorld {
  // Against the in-process peer, or the service program (`localService`); the peer holds
  // the heavy user's records unless `empty`.
  explicit SyncWorld(bool localService = false, bool empty = false) {
    Gio::init();
    std::string error;
    if (!SharedPref::initAt(home.documentsDir(), error)) std::abort();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
    if (localService) {
      const auto data = home.home() / "service";
      seedService(data);
      service.emplace(data.string());
      if (service->waitPort() == 0) {
        std::fprintf(stderr, "the local service did not start\n");
        std::abort();
      }
      base.emplace(service->baseUrl());
    } else {
      cloud.emplace();
      peer.emplace(*cloud);
      base.emplace(cloud->baseUrl());
      peer->addAccount("sid=heavy", "heavy");
      if (!empty) seedPeer(*peer);
    }
    auto& auth = Registry::instance().put(std::make_unique<AuthService>(secrets, bus), true);
    AccountNetBinding::install();
    Account a;
    a.loginType = 1;
    a.uMid = "heavy";
    a.cookie = "sid=heavy";
    auth.setCurrentAccount(a);
    BaseClient::init();
    index = &Registry::instance().put(std::make_unique<SyncIndexService>(), true);
  }
  ~SyncWorld() {
    BaseClient::shutdown();
    Registry::instance().clear();
    SharedPref::resetForTest();
  }
  // Runs the three kinds once; false when a part failed or the run did not end.
  bool run(Device& device) {
    const int before = device.completed;
    device.failed = 0;
    index->queryIndex(ESyncType::dataEventNote, 1, ++runs);
    return test::pumpUntil([&] { return device.completed == before + 3; }) && device.failed == 0;
  }

  test::TempHome home;
  std::optional<test::FakeCloud> cloud;
  std::optional<test::FakeSyncPeer> peer;
  std::optional<test::ServiceProcess> service;
  std::optional<test::ScopedServiceBase> base;
  SecretStore secrets;
  Event bus;
  SyncIndexService* index = nullptr;
  std::uint64_t runs = 0;
};

void resetTimestamps() {
  for (const char* key : {SyncDataService::kTimestampKey, SyncEventService::kTimestampKey, SyncNoteService::kTimestampKey}) {
    SharedPref::box().write(key, std::int64_t{0});
  }
}

void BM_HeavyUserFirstSync(benchmark::State& state, bool localService) {
  SyncWorld world(localService);
  double longest = 0;
  double longestCpu = 0;
  std::int64_t moved = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetTimestamps();
    auto device = std::make_unique<Device>(world.home.documentsDir() / fmt::format("first{}", ++round));
    world.index->setEngines(device->dataEngine.get(), device->eventEngine.get(), device->noteEngine.get());
    state.ResumeTiming();
    TurnWatch watch;
    if (!world.run(*device)) {
      state.SkipWithError("the first sync failed");
      break;
    }
    longest = std::max(longest, watch.longestMs());
    longestCpu = std::max(longestCpu, watch.longestCpuMs());
    moved = device->moved;
    state.PauseTiming();
    world.index->setEngines(nullptr, nullptr, nullptr);
    device.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(moved);
  state.counters["longest_turn_ms"] = longest;
  state.counters["longest_turn_cpu_ms"] = longestCpu;
}
BENCHMARK_CAPTURE(BM_HeavyUserFirstSync, FakePeer, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(2));
BENCHMARK_CAPTURE(BM_HeavyUserFirstSync, LocalService, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(2));

void BM_HeavyUserFirstUpload(benchmark::State& state) {
  SyncWorld world(/*localService=*/false, /*empty=*/true);
  const auto layout = HeavyUserData::Layout{};
  constexpr int kUploadItems = 1'500;
  constexpr std::size_t kUploadNotes = 300;
  auto notes = heavyRecords()[2];
  notes.resize(kUploadNotes);
  std::int64_t moved = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.peer.emplace(*world.cloud);  // an empty account again
    world.peer->addAccount("sid=heavy", "heavy");
    resetTimestamps();
    auto device = std::make_unique<Device>(world.home.documentsDir() / fmt::format("upload{}", ++round));
    {
      auto items = device->items->writeBatch();
      for (int n = 0; n < kUploadItems; ++n) {
        auto item = HeavyUserData::itemOf(n, layout);
        item->it_mtime = true;
        item->it_stime = 0;
        device->items->updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
      }
      auto noteWrites = device->notes->writeBatch();
      for (const auto& record : notes) {
        auto note = NoteDownload::fromJson(record)->toNoteTable();
        note->nt_mtime = true;
        device->notes->updateAndSaveNote(note, {.bHistory = false, .bMerge = false, .bUpdate = false});
      }
    }
    world.index->setEngines(device->dataEngine.get(), device->eventEngine.get(), device->noteEngine.get());
    state.ResumeTiming();
    if (!world.run(*device)) {
      state.SkipWithError("the upload failed");
      break;
    }
    moved = device->moved;
    state.PauseTiming();
    world.index->setEngines(nullptr, nullptr, nullptr);
    device.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(moved);
}
BENCHMARK(BM_HeavyUserFirstUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(2));

void BM_HeavyUserUnchangedSync(benchmark::State& state, bool localService) {
  SyncWorld world(localService);
  resetTimestamps();
  Device device(world.home.documentsDir() / "unchanged");
  world.index->setEngines(device.dataEngine.get(), device.eventEngine.get(), device.noteEngine.get());
  if (!world.run(device)) {
    state.SkipWithError("the first sync failed");
    return;
  }
  for (auto _ : state) {
    device.moved = 0;
    if (!world.run(device) || device.moved != 0) {
      state.SkipWithError("an unchanged sync failed or moved records");
      break;
    }
  }
  world.index->setEngines(nullptr, nullptr, nullptr);
}
BENCHMARK_CAPTURE(BM_HeavyUserUnchangedSync, FakePeer, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(10));
BENCHMARK_CAPTURE(BM_HeavyUserUnchangedSync, LocalService, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(10));

void BM_EventExtrasDecode(benchmark::State& state) {
  // "%" then "25" repeated: every pass turns the leading "%25" into "%".
  const std::string text = "%" + [&] {
    std::string twos;
    for (std::int64_t i = 0; i < state.range(0) / 2; ++i) twos += "25";
    return twos;
  }() + "41";
  for (auto _ : state) benchmark::DoNotOptimize(EventDownload::decodeUntilStable(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EventExtrasDecode)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
