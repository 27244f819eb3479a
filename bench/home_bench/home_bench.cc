// The home tab's costs over a heavy user's records (10,000 events, 7,300 day items):
// - the agenda from reloadData until its cards are laid out in an off-screen window
//   (the copy on the UI thread, the build on the worker, the sort and the cards);
// - the UI-thread part of that alone (the detached copy and the hand-over to the worker);
// - a flip of the month grid to a neighbour page already in the page cache: the page
//   widget takes the offset, loads the page's day items and events, lays out and draws;
//   paging on through two years and back, as a user does, not between two pages only
//   (whatever the page keeps from one month to the next must earn its keep on new ones).
// Today is 2024-03-20 for the records' services and the list. With --heavy-month the
// records are those of a user with full working days instead (HeavyMonthData: about 30
// lines on each weekday of the months flipped through). Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/drain.h"
#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_month_data.h"
#include "bench/common/heavy_user_data.h"
#include "framework/registry.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "modules/home/views/calendar_list_page.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "orlenta/orlenta_library.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/record_clock.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time.h"
#include "bench/common/bench_display.h"
#include "bench/common/bench_iterations.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono;

// Which records the process runs over (--heavy-month).
bool gHeavyMonth = false;

const char* dataName() { return gHeavyMonth ? "heavy month" : "heavy user"; }

// The store, the services and the engine, once per process.
class Home {
 public:
  static Home& get() {
    static Home home;
    return home;
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] const std::string& why() const { return why_; }
  CalendarService& calendar() { return *calendar_; }
  CalendarDataService& items() { return *items_; }
  CalendarEventService& events() { return *events_; }

 private:
  Home() {
    RecordClock::setNow([] { return UtcDateTime{microseconds{DateTime::local(2024, 3, 20, 10).microsecondsSinceEpoch()}}; });
    prefs_ = std::filesystem::temp_directory_path() / ("home-bench-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(prefs_);
    std::string error;
    if (!SharedPref::initAt(prefs_, error)) {
      why_ = "settings: " + error;
      return;
    }
    // The pages flipped run from the engine's current month on (the system's today).
    const year_month_day today{floor<days>(system_clock::now())};
    const local_days thisMonth{today.year() / today.month() / 1};
    dir_ = gHeavyMonth ? HeavyUserData::openBoxesWith("home-bench", HeavyMonthData::events(thisMonth), {})
                       : HeavyUserData::openFilledBoxes("home-bench", HeavyUserData::Layout{});
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    Orlenta::shared().setSymbols(std::make_unique<OrlentaLibrary>(
        std::vector<std::string>{std::string(moravin::test::binaryDir()) + "/bin/lib/liborlenta_plugin.so"}));
    Registry& r = Registry::instance();
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    const BenchServices services = BenchServices::put(account_, StoredCalendarDataContext::shared(), true, false);
    items_ = &services.items;
    events_ = &services.events;
    CalendarService::UserData userData;
    userData.init = [this] {
      items_->initCalendarDataService();
      events_->initCalendarEventService();
    };
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, [](std::string_view, std::string_view) { return 0; },
                                          Orlenta::shared(), userData),
        true);
    if (!calendar_->initCalendarService(&error)) {
      why_ = "engine: " + error;
      return;
    }
    ok_ = (gHeavyMonth || !items_->getAllItems().empty()) && !events_->getAllEvents().empty();
    if (!ok_) why_ = "no records loaded";
  }

  std::filesystem::path prefs_;
  std::string dir_;
  BenchSignedOutAccount account_;
  std::unique_ptr<ThemeCssBridge> css_;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  CalendarService* calendar_ = nullptr;
  bool ok_ = false;
  std::string why_;
};

// The list page in an off-screen window of a desktop size, with its controller.
struct ListWindow {
  ListWindow() {
    window.set_default_size(800, 900);
    page = Gtk::make_managed<CalendarListPage>();
    window.add(*page);
    window.show_all();
    drain();
  }
  ~ListWindow() {
    window.remove();
    delete page;
    Registry::instance().remove<CalendarListController>(true);
    drain();
  }
  Gtk::OffscreenWindow window;
  CalendarListPage* page = nullptr;
};

void BM_AgendaReloadToCardsLaidOut(benchmark::State& state) {
  Home& home = Home::get();
  if (!home.ok()) {
    state.SkipWithError(home.why().c_str());
    return;
  }
  ListWindow list;
  CalendarListController& controller = CalendarListController::to();
  std::size_t shown = 0;
  for (auto _ : state) {
    bool taken = false;
    controller.reloadData(true, [&taken] { taken = true; });
    while (!taken) Gtk::Main::iteration(true);
    drain();  // the cards made and laid out
    shown = controller.shownItems.size();
    if (shown < CalendarListController::kPageSize) state.SkipWithError("fewer than a page of cards");
  }
  state.counters["entries"] = static_cast<double>(controller.allItems.size());
  state.counters["cards"] = static_cast<double>(shown);
  state.counters["todayIndex"] = controller.todayIndex;
}
BENCHMARK(BM_AgendaReloadToCardsLaidOut)->Unit(benchmark::kMillisecond)->UseRealTime();

// reloadData's own time: what the UI thread spends before the worker takes over. With
// argument 1 an event and a day item are edited and saved before each reload (untimed),
// as when the reload follows a save; with 0 nothing changed since the last reload.
void BM_AgendaUiThreadCopy(benchmark::State& state) {
  Home& home = Home::get();
  if (!home.ok()) {
    state.SkipWithError(home.why().c_str());
    return;
  }
  if (home.items().getAllItems().empty()) {
    state.SkipWithError("these records hold no day item");
    return;
  }
  const bool save = state.range(0) != 0;
  const std::shared_ptr<EventTable> event = home.events().getAllEvents().front();
  const std::shared_ptr<ItemTable> item = home.items().getAllItems().front();
  const std::string eventText = event->ev_content.value_or("");
  const std::string itemText = item->it_content.value_or("");
  CalendarListController controller;
  int round = 0;
  for (auto _ : state) {
    if (save) {
      state.PauseTiming();
      event->ev_content = eventText + std::to_string(round % 2);
      home.events().updateAndSaveEvent(event, {.bReminder = false, .bUpdate = false});
      item->it_content = itemText + std::to_string(round % 2);
      home.items().updateAndSaveItem(item, {.bHistory = false, .bMerge = false, .bUpdate = false});
      ++round;
      state.ResumeTiming();
    }
    bool taken = false;
    controller.reloadData(true, [&taken] { taken = true; });
    state.PauseTiming();
    while (!taken) Gtk::Main::iteration(true);
    drain();
    state.ResumeTiming();
  }
}
// A fixed count: each round waits (untimed) for the whole build on the worker.
BENCHMARK(BM_AgendaUiThreadCopy)->Arg(0)->Arg(1)->Iterations(benchIterations(30))->Unit(benchmark::kMillisecond)->UseRealTime();

// Returns once the window's frame clock may paint a new frame at once: a refresh interval
// after the last frame began (the clock paints at most one frame per interval, 16.7 ms
// at 60 Hz). Bounded, so a clock that reports no interval cannot hold the run.
void awaitFreeFrame(Gtk::Widget& widget) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (clock == nullptr) return;
  const gint64 last = gdk_frame_clock_get_frame_time(clock);
  gint64 interval = 0;
  gint64 presented = 0;
  gdk_frame_clock_get_refresh_info(clock, last, &interval, &presented);
  constexpr gint64 kMaxWaitUs = 100'000;
  const gint64 until = last + std::clamp<gint64>(interval, 0, kMaxWaitUs);
  while (g_get_monotonic_time() < until) {
    drain();
    g_usleep(200);
  }
}

// The pager's neighbour slot taking the next page (cached beforehand, as the pager asks
// the cache after each move), then laid out and drawn once by the window, as on screen:
// the window's own draw to its (X server) surface, nothing drawn a second time.
// Argument 1: each flip starts when the frame clock may paint at once, as a key press
// finds it (a person, or a held key's repeat at 25-30 a second, flips far less often
// than the display refreshes): the flip's own time, the figure a user meets. Argument 0:
// flips back to back, each waiting for the clock's next frame after the last one: the
// pages a second the display can show (never below one refresh interval a flip).
void BM_FlipToCachedNeighbour(benchmark::State& state) {
  Home& home = Home::get();
  if (!home.ok()) {
    state.SkipWithError(home.why().c_str());
    return;
  }
  constexpr int kPages = 24;
  std::vector<int> offsets(kPages);
  for (int i = 0; i < kPages; ++i) offsets[static_cast<std::size_t>(i)] = i;
  if (!home.calendar().initPageCacheOffset(offsets)) {
    state.SkipWithError("pages not cached");
    return;
  }
  const bool paced = state.range(0) != 0;
  state.SetLabel(std::string(dataName()) + (paced ? ", paced as key presses" : ", back to back"));
  Gtk::OffscreenWindow window;
  window.set_default_size(1100, 760);
  auto* page = Gtk::make_managed<ZIDeviviraPage>(0, 30.0);
  window.add(*page);
  window.show_all();
  drain();
  int draws = 0;
  sigc::connection counting = page->table().signal_draw().connect(
      [&draws](const Cairo::RefPtr<Cairo::Context>&) {
        ++draws;
        return false;
      },
      false);
  int offset = 0;
  int step = 1;
  for (auto _ : state) {
    if (offset + step < 0 || offset + step >= kPages) step = -step;
    offset += step;
    if (paced) {
      state.PauseTiming();
      awaitFreeFrame(*page);
      state.ResumeTiming();
    }
    const int before = draws;
    page->setMonthOffset(offset);
    // The frame: the new table laid out and painted by the window's expose.
    while (draws == before) Gtk::Main::iteration(true);
    drain();
    if (page->grid() == nullptr) {
      state.SkipWithError("the page shows no table");
      break;
    }
    benchmark::DoNotOptimize(page->grid()->height());
  }
  state.counters["drawsPerFlip"] = benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kAvgIterations);
  counting.disconnect();
  window.remove();
  delete page;
  drain();
}
BENCHMARK(BM_FlipToCachedNeighbour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  if (!moravin::openBenchDisplay(&argc, &argv)) return 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--heavy-month") continue;
    moravin::gHeavyMonth = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
