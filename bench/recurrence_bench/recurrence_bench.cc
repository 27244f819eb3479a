// Next occurrence of 10,000 events of every repeat kind, as a list rebuild computes it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/calendar_event_helper.h"
#include "utils/date_util/workday_tables.h"

namespace moravin {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// The generator has a fixed seed and the kinds are taken in turn, so every run measures the same
// events. With 10,000 events and 15 kinds, the first ten kinds get 667 events each and the last
// five 666.
std::vector<EventTable> makeEvents(int count) {
  static const char* kKinds[] = {"NONE",       "DAILY",     "WORKDAYLY",  "WEEKLY",      "MONTHLY",
                                 "MONTHLASTDAYLY", "SEASONLY", "YEARLY",  "CUSTOMDAY",   "CUSTOMWEEK",
                                 "CUSTOMMONTH", "CUSTOMYEAR", "LEGALWORKDAYLY", "EBBINGHAUS", "LUNAR"};
  std::mt19937 random(20240229);
  std::vector<EventTable> events(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EventTable& event = events[static_cast<size_t>(i)];
    // Offsets 0 to 3649 give starts from 2018-01-01 to 2027-12-29, so about a fifth lie after the
    // benchmark's fixed date.
    const local_days start = local_days(2018y / 1 / 1) + days{static_cast<int>(random() % 3650)};
    const year_month_day ymd(start);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT00:00:00.000+0800", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    event.ev_start_date = text;
    const std::string kind = kKinds[i % std::size(kKinds)];
    Json rule;
    if (kind == "LUNAR") {
      // The repeat goes in LUNARFREQ with FREQ null. Day and month are drawn apart from the start
      // date, and day 29 at most exists in every lunar month.
      rule = {{"FREQ", nullptr}, {"LUNARFREQ", "YEARLY"}, {"BYMONTHDAY", 1 + random() % 29},
              {"BYMONTH", 1 + random() % 12}};
    } else {
      // Every other kind gets the same fields, whether or not its rule needs them.
      rule = {{"FREQ", kind},
              {"BYMONTHDAY", static_cast<unsigned>(ymd.day())},
              {"BYMONTH", static_cast<unsigned>(ymd.month())},
              {"BYWEEK", "MO,WE,FR"},
              {"CUSTOMCOUNT", 1 + random() % 12}};
    }
    // About one rule in four ends after 1 to 50 times; the rest carry no COUNT key.
    if (random() % 4 == 0) rule["COUNT"] = 1 + random() % 50;
    event.set_ev_recurrence(Json{{"RRULE", rule}}.dump());
    event.set_ev_reminder(Json{{"h", random() % 24}, {"m", random() % 60}, {"list", nullptr}}.dump());
  }
  return events;
}

void BM_NextOccurrenceOf10000MixedEvents(benchmark::State& state) {
  const std::vector<EventTable> events = makeEvents(10000);
  WorkdayTables workdays;
  workdays.setHolidayType("2025-10-01", 1);
  // A fixed moment rather than the real clock, so results from different days stay comparable.
  const LocalDateTime now = LocalDateTime(local_days(2025y / 10 / 15)) + hours{10};
  for (auto _ : state) {
    for (const EventTable& event : events) {
      benchmark::DoNotOptimize(CalendarEventHelper::getNearestEventDate(event, now, workdays));
    }
  }
  // Counts events rather than passes, so the reported rate is events per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_NextOccurrenceOf10000MixedEvents)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
