// The index of a heavy user (10,000 events, 7,300 day items, 1,000 notes) from the fake
// sync peer on loopback: the request, the reply decoded (on the worker, it is large),
// read as index records and handed to the three engines, which here only count rows.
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
#include "support/main_loop.h"
#include "support/temp_home.h"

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
    if (!test::pumpUntil([&] { return failures > 0 || notes.runs == static_cast<int>(run); }, 100'000)) {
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
BENCHMARK(BM_HeavyUserIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
