// The reminder schedule over 10,000 reminder events (daily, weekly, monthly and yearly rules,
// one to five advance reminders each): planning all at load, re-planning one edited event,
// and a tick with nothing due.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "services/reminder/reminder_scheduler.h"

namespace moravin {
namespace {

constexpr int kEvents = 10'000;

struct NoNotifier final : ReminderNotifier {
  void show(const ReminderNotification&) override {}
};

struct Fixture {
  Fixture() : clock(DateTime::local(2026, 3, 10, 10)) {
    static const char* kRules[] = {R"({"FREQ":"DAILY"})", R"({"FREQ":"WEEKLY"})", R"({"FREQ":"MONTHLY"})",
                                   R"({"FREQ":"YEARLY"})", R"({"FREQ":"NONE"})"};
    std::mt19937 random(20260310);
    for (int i = 0; i < kEvents; ++i) {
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

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
