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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/event.h"
#include "orlenta/orlenta.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_grid_helper.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_service.h"
#include "storage/hive_db/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/workday_tables.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {
namespace {

using namespace std::chrono;

constexpr int kEvents = 10'000;
constexpr int kItems = 7'300;
constexpr int kMonths = 12;  // pages before and after today's

class SignedOut final : public CalendarAccount {
 public:
  [[nodiscard]] bool isSignedIn() const override { return false; }
  [[nodiscard]] std::string syncUMid() const override { return {}; }
  [[nodiscard]] std::int64_t currentSubAccount() const override { return 0; }
  [[nodiscard]] std::vector<std::int64_t> subAccountIds() const override { return {}; }
};

class Context final : public CalendarDataContext {
 public:
  [[nodiscard]] bool cellCompleteSort() const override { return true; }
  [[nodiscard]] std::shared_ptr<const WorkdaySource> workdays() const override { return tables_; }
  [[nodiscard]] LunarLookup lunar() const override {
    return [](year_month_day d) {
      return LunarSolarConverter::solarToLunar(
          Solar(static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())));
    };
  }

 private:
  std::shared_ptr<WorkdayTables> tables_ = std::make_shared<WorkdayTables>();
};

local_days today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local_days{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                    day{static_cast<unsigned>(local.tm_mday)}};
}

std::string dateText(year_month_day d, const char* format) {
  return fmt::format(fmt::runtime(format), static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

// The repeat rule of the n-th event: the mix a long-time user collects.
std::string ruleOf(int n) {
  const int slot = n % 100;
  const int day = n % 28 + 1;
  const int month = n % 12 + 1;
  static const char* kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  static const char* kCustom[] = {"CUSTOMDAY", "CUSTOMWEEK", "CUSTOMMONTH", "CUSTOMYEAR"};
  if (slot < 65) return R"({"FREQ":"DAILY","COUNT":1})";
  if (slot < 67) return R"({"FREQ":"DAILY"})";
  if (slot < 73) return fmt::format(R"({{"FREQ":"WEEKLY","BYWEEK":"{}"}})", kWeekdays[n % 7]);
  if (slot < 81) return fmt::format(R"({{"FREQ":"MONTHLY","BYMONTHDAY":{}}})", day);
  if (slot < 82) return R"({"FREQ":"MONTHLASTDAYLY"})";
  if (slot < 83) return fmt::format(R"({{"FREQ":"SEASONLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 90) return fmt::format(R"({{"FREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 93) return fmt::format(R"({{"LUNARFREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 94) return R"({"FREQ":"WORKDAYLY"})";
  if (slot < 95) return R"({"FREQ":"LEGALWORKDAYLY"})";
  if (slot < 96) return R"({"FREQ":"EBBINGHAUS"})";
  return fmt::format(R"({{"FREQ":"{}","CUSTOMCOUNT":{},"BYWEEK":"MO,TH"}})", kCustom[slot - 96], n % 5 + 2);
}

// Start dates spread over the two years before and after today.
std::shared_ptr<EventTable> eventOf(int n) {
  const year_month_day start{today() - days{730} + days{n * 1461 / kEvents}};
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = fmt::format("event-{}-{:06d}-000-0", dateText(start, "{:04d}{:02d}{:02d}"), n);
  e->ev_type = n % 7 == 0 ? 2 : (n % 7 == 1 ? 3 : 1);
  e->ev_content = fmt::format("[id:0312090507{:03d}][tsp:1710205507]Event number {}", n % 1000, n);
  e->ev_start_date = dateText(start, "{:04d}-{:02d}-{:02d}T00:00:00.000+0800");
  e->set_ev_recurrence(R"({"RRULE":)" + ruleOf(n) + "}");
  if (e->ev_type == 2) e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{},"list":null}})", n % 24, n % 60));
  e->ev_status = n % 50 == 0 ? 2 : 1;
  e->u_id = n % 10 == 0 ? 1 : 0;
  e->ev_cdate = "2024-03-12T01:05:07.042000Z";
  e->ev_mdate = e->ev_cdate;
  e->ev_mtime = false;
  return e;
}

// Twenty years of days ending a year after today.
std::shared_ptr<ItemTable> itemOf(int n) {
  const year_month_day date{today() + days{365} - days{kItems} + days{n}};
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = "zqcal_mdays_" + dateText(date, "{:04d}{:02d}{:02d}");
  item->it_content = fmt::format("[+][id:0101080000{:03d}]Done {}\nOpen task {}", n % 1000, n, n);
  item->u_id = 0;
  item->it_mdate = "2024-03-12T01:05:07.042000Z";
  item->it_mtime = false;
  return item;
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
      : dir_(makeDir()),
        opened_(HiveDb::open(dir_).isOk()),
        events_(*HiveDb::eventTable(), account_, context_, Clock::system()),
        items_(*HiveDb::itemTable(), account_, context_, Clock::system()) {
    if (!opened_) std::abort();
    SharedPref::box().write("current_language", "zh_CN");
    SharedPref::box().write("theme_mode", "light");
    RecordBox<EventTable>::Entries events;
    for (int n = 0; n < kEvents; ++n) {
      auto e = eventOf(n);
      events.emplace_back(*e->ev_unique_id, e);
    }
    RecordBox<ItemTable>::Entries items;
    for (int n = 0; n < kItems; ++n) {
      auto item = itemOf(n);
      items.emplace_back(*item->it_unique_id, item);
    }
    if (!HiveDb::eventTable()->putAll(events).isOk() || !HiveDb::itemTable()->putAll(items).isOk()) std::abort();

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
    HiveDb::close();
    std::filesystem::remove_all(dir_);
  }
  static std::string makeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "model-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  std::string dir_;
  bool opened_;
  SignedOut account_;
  Context context_;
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
