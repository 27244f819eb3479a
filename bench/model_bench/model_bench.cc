// The month grid's model at the size of a heavy user: the data services hold 10,000
// events (two thirds one-off, the rest over every kind of repeat rule) and 7,300 day
// items; the real engine library builds the pages. Measures building and caching the
// pages of the 12 months before and after today's with their day items and events, per
// page and for the whole stretch, with warm and with cold lunar look-up maps.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_data_context.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_user_data.h"
#include "framework/event.h"
#include "orlenta/orlenta.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_grid_helper.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/clock.h"

namespace moravin {
namespace {

using namespace std::chrono;

constexpr int kMonths = 12;  // pages before and after today's

local_days today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local_days{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                    day{static_cast<unsigned>(local.tm_mday)}};
}

// Event start dates over the two years before and after today; twenty years of items
// ending a year after today.
HeavyUserData::Layout layout() {
  HeavyUserData::Layout layout;
  layout.firstEventStart = today() - days{730};
  layout.eventSpanDays = 1461;
  layout.firstItemDate = today() + days{365} - days{HeavyUserData::kItems};
  return layout;
}

// Record boxes filled once per process in a temporary folder, the loaded services and a
// started calendar service over the real engine.
class World {
 public:
  static World& get() {
    static World world;
    return world;
  }

  CalendarService& service() { return *service_; }
  CalendarConfigService& config() { return config_; }

  // One page's day items and its dates' events, as the month-grid page gathers them;
  // the number of items and events found.
  std::size_t items(const std::shared_ptr<const CalendarPageCache>& page) {
    return CalendarGridHelper::getPageCacheItems(*page, items_).size();
  }
  std::size_t events(const std::shared_ptr<const CalendarPageCache>& page) {
    CalendarGridHelper::EventInput input;
    input.subUid = account_.currentSubAccount();
    input.mapEvent = &events_.mapEvent();
    input.index = &events_.eventIndex();
    input.workdays = config_.getWorkdays();
    input.options = CalendarListHelper::Options::capture(context_);
    input.pageCache = page;
    std::size_t shown = 0;
    for (const auto& [key, list] : CalendarGridHelper::getPageCacheEvents(input)) shown += list.size();
    return shown;
  }
  std::size_t itemsAndEvents(const std::shared_ptr<const CalendarPageCache>& page) {
    return items(page) + events(page);
  }

  // Drops every cached page: a display flag that changes no text flips the calendar key.
  void dropPages() { config_.showHoilday(!config_.showHoilday()); }

 private:
  World()
      : dir_(HeavyUserData::openFilledBoxes("model-bench", layout())),
        events_(*HiveDb::eventTable(), account_, context_, Clock::system()),
        items_(*HiveDb::itemTable(), account_, context_, Clock::system()) {
    SharedPref::box().write("current_language", "zh_CN");
    SharedPref::box().write("theme_mode", "light");

    CalendarService::UserData data;
    data.init = [this] {
      items_.initCalendarDataService();
      events_.initCalendarEventService();
    };
    service_ = std::make_unique<CalendarService>(
        config_, [](std::string_view, std::string_view) { return 0; }, Orlenta::shared(), std::move(data),
        Clock::system(), bus_);
    std::string error;
    if (!service_->initCalendarService(&error)) {
      fmt::print(stderr, "calendar engine: {}\n", error);
      std::abort();
    }
  }
  ~World() {
    service_.reset();
    HeavyUserData::closeBoxes(dir_);
  }

  std::string dir_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
  CalendarEventService events_;
  CalendarDataService items_;
  CalendarConfigService config_;
  Event bus_;
  std::unique_ptr<CalendarService> service_;
};

std::vector<int> yearAroundToday() {
  std::vector<int> offsets;
  for (int offset = -kMonths; offset <= kMonths; ++offset) offsets.push_back(offset);
  return offsets;
}

// One page per iteration, the offsets taken in turn: the engine page and its cells.
void BM_PageBuild(benchmark::State& state) {
  World& world = World::get();
  int offset = -kMonths;
  for (auto _ : state) {
    world.dropPages();
    if (!world.service().initPageCacheOffset({offset})) state.SkipWithError("page build failed");
    offset = offset == kMonths ? -kMonths : offset + 1;
  }
}
BENCHMARK(BM_PageBuild)->Unit(benchmark::kMicrosecond);

// One cached page per iteration: its day items, or the events of its dates.
void pagePart(benchmark::State& state, bool events) {
  World& world = World::get();
  const std::vector<int> offsets = yearAroundToday();
  world.service().initPageCacheOffset(offsets);
  std::size_t i = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    const auto page = world.service().getPageCache(offsets[i]);
    shown += events ? world.events(page) : world.items(page);
    i = (i + 1) % offsets.size();
  }
  state.counters["shown_per_page"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}
void BM_PageItems(benchmark::State& state) { pagePart(state, false); }
void BM_PageEvents(benchmark::State& state) { pagePart(state, true); }
BENCHMARK(BM_PageItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageEvents)->Unit(benchmark::kMicrosecond);

// One page per iteration, everything the month grid needs before drawing it.
void BM_PageComplete(benchmark::State& state) {
  World& world = World::get();
  int offset = -kMonths;
  for (auto _ : state) {
    world.dropPages();
    world.service().initPageCacheOffset({offset});
    benchmark::DoNotOptimize(world.itemsAndEvents(world.service().getPageCache(offset)));
    offset = offset == kMonths ? -kMonths : offset + 1;
  }
}
BENCHMARK(BM_PageComplete)->Unit(benchmark::kMicrosecond);

// The 25 pages of 12 months around today in one request, with items and events; cold
// empties the lunar look-up maps first, as at the first build of a run.
void yearAroundTodayPages(benchmark::State& state, bool cold) {
  World& world = World::get();
  const std::vector<int> offsets = yearAroundToday();
  for (auto _ : state) {
    if (cold) CalendarLunarHelper::resetForTest();
    world.dropPages();
    world.service().initPageCacheOffset(offsets);
    std::size_t shown = 0;
    for (const int offset : offsets) shown += world.itemsAndEvents(world.service().getPageCache(offset));
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(offsets.size()));
}
void BM_YearAroundToday(benchmark::State& state) { yearAroundTodayPages(state, false); }
void BM_YearAroundTodayColdLunar(benchmark::State& state) { yearAroundTodayPages(state, true); }
BENCHMARK(BM_YearAroundToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearAroundTodayColdLunar)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
