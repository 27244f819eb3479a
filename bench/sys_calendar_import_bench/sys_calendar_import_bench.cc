// One import of the desktop's calendar at a heavy user's size: 2,000 one-off and 300
// repeating events into 10,000 stored events and 7,300 day items, on the thread that
// runs it (the UI thread in the program). "New": every event is imported for the first
// time; "unchanged": the same batch again, which finds everything and saves nothing.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/common/bench_data_context.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_user_data.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/sys_calendar_helper.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time.h"
#include "bench/common/bench_iterations.h"

namespace moravin {
namespace {

using namespace std::chrono;

constexpr int kOneOff = 2'000;
constexpr int kRepeating = 300;

// The batch of one import; `round` makes the ids of a fresh batch.
std::vector<SysEvent> batch(int round) {
  static const char* kRules[] = {"FREQ=DAILY", "FREQ=WEEKLY;BYDAY=MO", "FREQ=WEEKLY;BYDAY=MO,WE,FR",
                                 "FREQ=MONTHLY;BYMONTHDAY=15", "FREQ=YEARLY", "FREQ=DAILY;INTERVAL=3;UNTIL=20301231"};
  std::vector<SysEvent> events;
  const std::int64_t start = DateTime::local(2024, 1, 1, 9, 30).millisecondsSinceEpoch();
  for (int n = 0; n < kOneOff + kRepeating; ++n) {
    SysEvent e;
    e.hashCode = fmt::format("{:08x}{:08x}", round, n);
    e.title = fmt::format("Imported event {}", n);
    // Three one-off events a day over two years of the stored items.
    e.start = start + static_cast<std::int64_t>(n / 3) * 86'400'000;
    e.hasAlarm = n % 4 == 0 ? 1 : 0;
    e.rRule = n < kOneOff ? "null" : kRules[n % 6];
    events.push_back(std::move(e));
  }
  return events;
}

class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  [[nodiscard]] SysCalendarHelper::Target target() { return {items_, events_, account_, context_, Clock::system()}; }

 private:
  Data()
      : dir_(HeavyUserData::openFilledBoxes("syscal-bench", HeavyUserData::Layout{})),
        events_(*HiveDb::eventTable(), account_, context_, Clock::system()),
        items_(*HiveDb::itemTable(), account_, context_, Clock::system()) {
    items_.initCalendarDataService();
    events_.initCalendarEventService();
  }
  ~Data() { HeavyUserData::closeBoxes(dir_); }

  std::string dir_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
  CalendarEventService events_;
  CalendarDataService items_;
};

// Imports the batch; the number of changed records.
// As the program does it: the records of one stretch reach each box in one write.
int importAll(const std::vector<SysEvent>& events, const SysCalendarHelper::Target& target) {
  auto itemWrites = target.items.writeBatch();
  auto eventWrites = target.events.writeBatch();
  int changed = 0;
  for (const SysEvent& e : events) {
    const auto r = SysCalendarHelper::isNoRepeat(e.rRule) ? SysCalendarHelper::insertNoRepeatEvent(e, target)
                                                          : SysCalendarHelper::saveSysCalendar(e, target);
    changed += r == SysCalendarHelper::Imported::saved ? 1 : 0;
  }
  return changed;
}

void BM_ImportNew(benchmark::State& state) {
  Data& data = Data::get();
  int round = 1;
  int changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<SysEvent> events = batch(round++);
    state.ResumeTiming();
    changed = importAll(events, data.target());
  }
  state.counters["changed"] = changed;
}
BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_ImportUnchanged(benchmark::State& state) {
  Data& data = Data::get();
  const std::vector<SysEvent> events = batch(0);
  importAll(events, data.target());
  int changed = 0;
  for (auto _ : state) changed = importAll(events, data.target());
  state.counters["changed"] = changed;
}
BENCHMARK(BM_ImportUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
