// The data services at the size of a heavy user: 10,000 events (two thirds one-off
// events, the rest spread over every kind of repeat rule) and 7,300 day items (twenty
// years of days). Measures loading both services from open record boxes, the events of
// every date of a year, and saving 1,000 events one by one.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "storage/hive_db/hive_db.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/workday_tables.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {
namespace {

using namespace std::chrono;

constexpr int kEvents = 10'000;
constexpr int kItems = 7'300;
constexpr int kSaves = 1'000;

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

// The repeat rule of the n-th event: the mix a long-time user collects.
std::string ruleOf(int n) {
  const int slot = n % 100;
  const int day = n % 28 + 1;
  const int month = n % 12 + 1;
  static const char* kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  std::string rule;
  if (slot < 65) {
    rule = R"({"FREQ":"DAILY","COUNT":1})";
  } else if (slot < 67) {
    rule = R"({"FREQ":"DAILY"})";
  } else if (slot < 73) {
    rule = fmt::format(R"({{"FREQ":"WEEKLY","BYWEEK":"{}"}})", kWeekdays[n % 7]);
  } else if (slot < 81) {
    rule = fmt::format(R"({{"FREQ":"MONTHLY","BYMONTHDAY":{}}})", day);
  } else if (slot < 82) {
    rule = R"({"FREQ":"MONTHLASTDAYLY"})";
  } else if (slot < 83) {
    rule = fmt::format(R"({{"FREQ":"SEASONLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  } else if (slot < 90) {
    rule = fmt::format(R"({{"FREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  } else if (slot < 93) {
    rule = fmt::format(R"({{"LUNARFREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  } else if (slot < 94) {
    rule = R"({"FREQ":"WORKDAYLY"})";
  } else if (slot < 95) {
    rule = R"({"FREQ":"LEGALWORKDAYLY"})";
  } else if (slot < 96) {
    rule = R"({"FREQ":"EBBINGHAUS"})";
  } else {
    static const char* kCustom[] = {"CUSTOMDAY", "CUSTOMWEEK", "CUSTOMMONTH", "CUSTOMYEAR"};
    rule = fmt::format(R"({{"FREQ":"{}","CUSTOMCOUNT":{},"BYWEEK":"MO,TH"}})", kCustom[slot - 96], n % 5 + 2);
  }
  return R"({"RRULE":)" + rule + "}";
}

std::shared_ptr<EventTable> eventOf(int n) {
  // Start dates spread over 2022-2026, so a year's query sees past, present and future.
  const year_month_day start{local_days{year{2022} / January / 1} + days{n * 1826 / kEvents}};
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = fmt::format("event-{:04d}{:02d}{:02d}-{:06d}-000-0", static_cast<int>(start.year()),
                                static_cast<unsigned>(start.month()), static_cast<unsigned>(start.day()), n);
  e->ev_type = n % 7 == 0 ? 2 : (n % 7 == 1 ? 3 : 1);
  e->ev_content = fmt::format("[id:0312090507{:03d}][tsp:1710205507]Event number {}", n % 1000, n);
  e->ev_start_date = fmt::format("{:04d}-{:02d}-{:02d}T00:00:00.000+0800", static_cast<int>(start.year()),
                                 static_cast<unsigned>(start.month()), static_cast<unsigned>(start.day()));
  e->set_ev_recurrence(ruleOf(n));
  if (e->ev_type == 2) e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{},"list":null}})", n % 24, n % 60));
  if (n % 11 == 0) e->set_ev_info(R"({"CMPEDATE":"20240312,20240313","DELDATE":"20240401"})");
  e->ev_status = n % 50 == 0 ? 2 : 1;
  e->u_id = n % 10 == 0 ? 1 : 0;
  e->ev_cdate = "2024-03-12T01:05:07.042000Z";
  e->ev_mdate = e->ev_cdate;
  e->ev_mtime = false;
  return e;
}

std::shared_ptr<ItemTable> itemOf(int n) {
  const year_month_day date{local_days{year{2006} / January / 1} + days{n}};
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = fmt::format("zqcal_mdays_{:04d}{:02d}{:02d}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  item->it_content = fmt::format("[+][id:0101080000{:03d}]Done {}\nOpen task {}\n[delay:2024-03-25]Moved {}",
                                 n % 1000, n, n, n);
  item->u_id = 0;
  item->it_mdate = "2024-03-12T01:05:07.042000Z";
  item->it_mtime = false;
  item->it_history = R"({"history":[]})";
  return item;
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
      : dir_(makeDir()),
        opened_(HiveDb::open(dir_).isOk()),
        events_(*HiveDb::eventTable(), account_, context_, Clock::system()),
        items_(*HiveDb::itemTable(), account_, context_, Clock::system()) {
    if (!opened_) std::abort();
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
  }
  ~Data() {
    HiveDb::close();
    std::filesystem::remove_all(dir_);
  }
  static std::string makeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "data-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  std::string dir_;
  bool opened_;
  SignedOut account_;
  Context context_;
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
