// The data services at the size of a heavy user: 10,000 events (two thirds one-off
// events, the rest spread over every kind of repeat rule) and 7,300 day items (twenty
// years of days). Measures loading both services from open record boxes, the events of
// every date of a year, and saving 1,000 events one by one.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_data_context.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_user_data.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/date_util/clock.h"

namespace moravin {
namespace {

using namespace std::chrono;

constexpr int kSaves = 1'000;

// Start dates over 2022-2026, so a year's query sees past, present and future; items
// from 2006 on. Every eleventh event has completed and deleted dates, and every item a
// moved task and an empty history.
HeavyUserData::Layout layout() {
  HeavyUserData::Layout layout;
  layout.firstEventStart = local_days{year{2022} / January / 1};
  layout.eventSpanDays = 1826;
  layout.firstItemDate = local_days{year{2006} / January / 1};
  layout.editEvent = [](int n, EventTable& e) {
    if (n % 11 == 0) e.set_ev_info(R"({"CMPEDATE":"20240312,20240313","DELDATE":"20240401"})");
  };
  layout.editItem = [](int n, ItemTable& item) {
    *item.it_content += fmt::format("\n[delay:2024-03-25]Moved {}", n);
    item.it_history = R"({"history":[]})";
  };
  return layout;
}

// Record boxes filled once per process in a temporary folder.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  CalendarEventService& events() { return events_; }
  CalendarDataService& items() { return items_; }

 private:
  Data()
      : dir_(HeavyUserData::openFilledBoxes("data-bench", layout())),
        events_(*HiveDb::eventTable(), account_, context_, Clock::system()),
        items_(*HiveDb::itemTable(), account_, context_, Clock::system()) {}
  ~Data() { HeavyUserData::closeBoxes(dir_); }

  std::string dir_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
  CalendarEventService events_;
  CalendarDataService items_;
};

void BM_LoadEventsAndItems(benchmark::State& state) {
  Data& data = Data::get();
  for (auto _ : state) {
    data.items().initCalendarDataService();
    data.events().initCalendarEventService();
  }
  state.counters["events"] = static_cast<double>(data.events().getAllEvents(true).size());
  state.counters["items"] = static_cast<double>(data.items().getAllItems().size());
}
BENCHMARK(BM_LoadEventsAndItems)->Unit(benchmark::kMillisecond);

void BM_EventsOfEveryDateOfAYear(benchmark::State& state) {
  Data& data = Data::get();
  data.events().initCalendarEventService();
  std::size_t shown = 0;
  for (auto _ : state) {
    shown = 0;
    for (local_days d = local_days{year{2024} / January / 1}; d <= local_days{year{2024} / December / 31};
         d += days{1}) {
      shown += data.events().getEventsByDate(year_month_day{d}).size();
    }
    benchmark::DoNotOptimize(shown);
  }
  state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_EventsOfEveryDateOfAYear)->Unit(benchmark::kMillisecond);

void BM_Save1000EventsOneByOne(benchmark::State& state) {
  Data& data = Data::get();
  data.events().initCalendarEventService();
  std::vector<std::shared_ptr<EventTable>> chosen;
  const auto all = data.events().getAllEvents();
  for (std::size_t i = 0; i < all.size() && chosen.size() < kSaves; i += all.size() / kSaves) chosen.push_back(all[i]);
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (const auto& e : chosen) {
      e->ev_content = fmt::format("Edited {} in round {}", e->ev_unique_id.value_or(""), round);
      e->ev_mtime = true;
      data.events().updateAndSaveEvent(e);
    }
  }
  state.counters["saves"] = static_cast<double>(chosen.size());
}
BENCHMARK(BM_Save1000EventsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
