// A settings change as the user sees it: the month pager of the home tab, today's page and
// its two neighbours over the real engine and record boxes with a seeded month, lives in
// an off-screen window. One write through the settings service (text size) or one
// rest-day confirm (seven engine pushes and seven writes), until the rebuilt pager is laid
// out and drawn into an image surface. Needs a display (make bench runs where one is).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fmt/format.h>
#include <gtkmm.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "framework/registry.h"
#include "modules/home/views/calendar_grid_page.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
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
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/clock.h"
#include "bench/common/bench_display.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Runs the main loop until nothing is ready (rebuild idles, page loads, layout, drawing).
void settle() {
  constexpr int kMaxQuietChecks = 3;
  int quiet = 0;
  for (int i = 0; i < 100000 && quiet < kMaxQuietChecks; ++i) {
    quiet = g_main_context_iteration(nullptr, false) ? 0 : quiet + 1;
  }
}

class Fixture {
 public:
  Fixture() {
    home_ = std::filesystem::path(g_dir_make_tmp("moravin-settings-bench-XXXXXX", nullptr));
    std::string error;
    if (!SharedPref::initAt(home_ / "Documents", error)) throw std::runtime_error(error);
    std::filesystem::create_directories(home_ / "Documents" / "Moravin");
    if (!HiveDb::open((home_ / "Documents" / "Moravin").string()).isOk()) throw std::runtime_error("boxes");
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    SharedPref::setCurrentLanguage("zh_CN");
    LanguageService::getInstance().start();
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    Registry& r = Registry::instance();
    config_ = &r.put(std::make_unique<CalendarConfigService>(), true);
    const BenchServices services = BenchServices::put(account_, StoredCalendarDataContext::shared(), true, false);
    items_ = &services.items;
    events_ = &services.events;
    CalendarService::UserData userData;
    userData.init = [this] {
      items_->initCalendarDataService();
      events_->initCalendarEventService();
    };
    calendar_ = &r.put(std::make_unique<CalendarService>(
                           *config_, [](std::string_view, std::string_view) { return 0; }, Orlenta::shared(), userData),
                       true);
    if (!calendar_->initCalendarService(&error)) throw std::runtime_error(error);
    seed();
    controller_ = &r.put(std::make_unique<CalendarSettingController>(*config_));
    window_.set_default_size(1100, 720);
    pager_ = Gtk::make_managed<CalendarGridPage>([](int) {});
    window_.add(*pager_);
    window_.show_all();
    settle();
  }

  ~Fixture() {
    window_.remove();
    Registry::instance().clear();
    HiveDb::close();
    SharedPref::resetForTest();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // Three lines and a coloured line on every day of this month and its neighbours.
  void seed() {
    const DateTime now = Clock::system().now();
    for (int m = -1; m <= 1; ++m) {
      for (int d = 1; d <= 28; ++d) {
        const DateTime day = DateTime::local(now.year(), now.month() + m, d);
        auto item = items_->getItemByDate(fmt::format("{:04d}-{:02d}-{:02d}", day.year(), day.month(), day.day()));
        item->it_content = fmt::format("[id:{0:02d}01]写周报 {0}\n<font color=\"#E53935\">[id:{0:02d}02]交房租</font>\n"
                                       "[+][id:{0:02d}03]Buy milk and bread",
                                       d);
        items_->updateAndSaveItem(item);
      }
    }
  }

  // The pager laid out (the frame clock may not have ticked yet) and drawn.
  void draw() {
    window_.check_resize();
    cairo_t* cr = cairo_create(surface_);
    gtk_widget_draw(GTK_WIDGET(pager_->gobj()), cr);
    cairo_destroy(cr);
  }

  CalendarConfigService& config() { return *config_; }
  CalendarSettingController& controller() { return *controller_; }

 private:
  std::filesystem::path home_;
  BenchSignedOutAccount account_;
  std::unique_ptr<ThemeCssBridge> css_;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  CalendarService* calendar_ = nullptr;
  CalendarSettingController* controller_ = nullptr;
  Gtk::OffscreenWindow window_;
  CalendarGridPage* pager_ = nullptr;
  cairo_surface_t* surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1100, 720);
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_TextSizeWriteToDrawnPager(benchmark::State& state) {
  Fixture& f = fixture();
  int size = 15;
  for (auto _ : state) {
    size = size == 15 ? 16 : 15;
    f.config().calendarTextSize(size);
    settle();
    f.draw();
  }
}
BENCHMARK(BM_TextSizeWriteToDrawnPager)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestDayConfirmToDrawnPager(benchmark::State& state) {
  Fixture& f = fixture();
  bool weekend = false;
  for (auto _ : state) {
    weekend = !weekend;
    // Saturday and Sunday, or Friday and Saturday (positions from Monday).
    f.controller().confirmBreakDays(weekend ? std::vector<int>{5, 6} : std::vector<int>{4, 5});
    settle();
    f.draw();
  }
}
BENCHMARK(BM_RestDayConfirmToDrawnPager)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  if (!moravin::openBenchDisplay(&argc, &argv)) return 1;
  benchmark::Initialize(&argc, argv);
  // The engine traces its pages on standard output: the report goes to standard error.
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
