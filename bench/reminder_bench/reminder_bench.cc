// The reminder schedule over 10,000 reminder events (daily, weekly, monthly and yearly rules,
// one to five advance reminders each): planning all at load, re-planning one edited event,
// a tick with nothing due, and how often the scheduler and the day clock wake over ten minutes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "services/reminder/reminder_scheduler.h"
#include "support/fake_clock_watch.h"
#include "utils/date_util/day_clock.h"

namespace moravin {
namespace {

constexpr int kEvents = 10'000;

struct NoNotifier final : ReminderNotifier {
  void show(const ReminderNotification&) override {}
};

struct Fixture {
  explicit Fixture(int count = kEvents) : clock(DateTime::local(2026, 3, 10, 10)) {
    static const char* kRules[] = {R"({"FREQ":"DAILY"})", R"({"FREQ":"WEEKLY"})", R"({"FREQ":"MONTHLY"})",
                                   R"({"FREQ":"YEARLY"})", R"({"FREQ":"NONE"})"};
    std::mt19937 random(20260310);
    for (int i = 0; i < count; ++i) {
      auto e = std::make_shared<EventTable>();
      const std::string id = "event-20260101-000000-" + std::to_string(100000 + i) + "-0";
      e->ev_unique_id = id;
      e->ev_type = 2;
      e->ev_status = 1;
      e->ev_content = "Reminder " + std::to_string(i);
      e->ev_start_date = "2026-0" + std::to_string(1 + random() % 6) + "-1" + std::to_string(random() % 10) +
                         "T00:00:00.000+0800";
      e->set_ev_recurrence(std::string(R"({"RRULE":)") + kRules[i % 5] + "}");
      nlohmann::json list = nlohmann::json::array();
      for (int a = 0; a <= static_cast<int>(random() % 5); ++a) {
        list.push_back({{"d", -static_cast<int>(random() % 3)}, {"h", random() % 24}, {"m", random() % 60}});
      }
      e->set_ev_reminder(nlohmann::json{{"h", random() % 24}, {"m", random() % 60}, {"list", list}}.dump());
      events[id] = e;
    }
    ReminderScheduler::Deps deps;
    deps.findEvent = [this](std::string_view id) -> std::shared_ptr<const EventTable> {
      const auto found = events.find(std::string(id));
      return found == events.end() ? nullptr : found->second;
    };
    deps.startTimer = false;
    scheduler = std::make_unique<ReminderScheduler>(clock, std::make_shared<NoNotifier>(), std::move(deps));
  }
  void loadAll() {
    for (const auto& [id, e] : events) scheduler->addReminder(id, false);
    scheduler->cancelAllReminders();
    scheduler->dealReminderQueue();
  }

  FixedClock clock;
  std::map<std::string, std::shared_ptr<EventTable>> events;
  std::unique_ptr<ReminderScheduler> scheduler;
};

void BM_PlanAllAtLoad(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.loadAll();
    benchmark::DoNotOptimize(f.scheduler->plannedCount());
  }
  state.counters["entries"] = static_cast<double>(f.scheduler->plannedCount());
}
BENCHMARK(BM_PlanAllAtLoad)->Unit(benchmark::kMillisecond);

void BM_ReplanOneEditedEvent(benchmark::State& state) {
  Fixture f;
  f.loadAll();
  const std::string id = f.events.begin()->first;
  for (auto _ : state) f.scheduler->addReminder(id, true);
}
BENCHMARK(BM_ReplanOneEditedEvent)->Unit(benchmark::kMicrosecond);

void BM_TickNothingDue(benchmark::State& state) {
  Fixture f;
  f.loadAll();
  // Stays on the planning day and before the first moment: the tick only looks.
  for (auto _ : state) f.scheduler->tick();
}
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMicrosecond);

// Ten minutes of the clock, each timer woken when it asks: the scheduler's and the day
// clock's (which tells the scheduler of a jumped clock), as the program runs them. An idle
// program (no events: nothing due) and one with 10,000 events (what falls due wakes it too);
// with the system's word on resumes, clock sets and zone changes (second argument 1) and
// without it (0: the day clock looks once a minute). The wall clock is simulated and the
// monotonic clock follows it, so the figures are counts, not times.
void BM_WakesOverTenMinutes(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  const bool watched = state.range(1) != 0;
  f.loadAll();
  std::int64_t schedulerWakes = 0;
  std::int64_t dayClockWakes = 0;
  for (auto _ : state) {
    const DateTime start = DateTime::local(2026, 3, 10, 10, 0, 0, 250);
    const DateTime end = start.add(std::chrono::minutes(10));
    f.clock.set(start);
    DayClock day(
        f.clock, [&] { return f.clock.now().microsecondsSinceEpoch() - start.microsecondsSinceEpoch(); },
        std::make_unique<test::FakeClockWatch>(watched));
    f.scheduler->followDayClock(day);
    schedulerWakes = 0;
    dayClockWakes = 0;
    DateTime schedulerAt = start.add(f.scheduler->nextWake());
    DateTime dayAt = start.add(day.nextWake());
    while (schedulerAt.isBefore(end) || dayAt.isBefore(end)) {
      if (!dayAt.isBefore(schedulerAt)) {
        f.clock.set(schedulerAt);
        f.scheduler->tick();
        ++schedulerWakes;
        schedulerAt = schedulerAt.add(f.scheduler->nextWake());
      } else {
        f.clock.set(dayAt);
        day.check();
        ++dayClockWakes;
        dayAt = dayAt.add(day.nextWake());
      }
    }
  }
  state.counters["wakes_per_10min"] = static_cast<double>(schedulerWakes + dayClockWakes);
  state.counters["scheduler_wakes"] = static_cast<double>(schedulerWakes);
  state.counters["day_clock_wakes"] = static_cast<double>(dayClockWakes);
}
// One pass: the ten minutes are used up by it.
BENCHMARK(BM_WakesOverTenMinutes)
    ->ArgsProduct({{0, kEvents}, {1, 0}})
    ->ArgNames({"events", "watched"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
