// Search over the heavy user's records held by the data services (10,000 events, 7,300
// day items): one search for a rare word, a common word and one letter; and, with an X
// display, the one-letter query typed into the search page until its first screen of
// cards is laid out and drawn off screen.
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/common/drain.h"
#include "bench/common/bench_data_context.h"
#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_user_data.h"
#include "framework/registry.h"
#include "modules/search/controllers/search_controller.h"
#include "modules/search/pages/search_page.h"
#include "modules/search/views/search_result_list.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/date_util/clock.h"
#include "bench/common/bench_display.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono;

// The services loaded from filled boxes and registered, once per process.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }

 private:
  Data() : dir_(HeavyUserData::openFilledBoxes("search-bench", HeavyUserData::Layout{})) {
    BenchServices::put(account_, context_, false);
  }
  ~Data() {
    Registry::instance().clear();
    HeavyUserData::closeBoxes(dir_);
  }

  std::string dir_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
};

// "Event number 4242" is one event; "task" is in every day item; "e" in every record.
void BM_Search(benchmark::State& state, const std::string& query) {
  Data::get();
  auto& registered = Registry::instance().put(std::make_unique<SearchController>());
  registered.queryController()->setText(query);
  for (auto _ : state) registered.search();
  state.counters["results"] =
      static_cast<double>(registered.eventResults().size() + registered.itemResults().size());
  Registry::instance().remove<SearchController>(true);
}

// Typing the letter until the page has drawn its first screen of cards off screen.
void BM_OneLetterFirstScreen(benchmark::State& state) {
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  Data::get();
  ThemeCssBridge css(ThemeService::getInstance());
  Gtk::OffscreenWindow window;
  window.set_size_request(380, 600);
  auto* page = Gtk::make_managed<SearchPage>();
  window.add(*page);
  window.show_all();
  drain();
  auto query = page->controller().queryController();
  std::size_t laid = 0;
  std::size_t cards = 0;
  for (auto _ : state) {
    query->setText("e");  // the field sees the edit and searches, as typing does
    window.queue_draw();
    auto picture = window.get_pixbuf();  // lays out and draws what is in view
    benchmark::DoNotOptimize(picture);
    drain();
    state.PauseTiming();
    laid = page->results().laidOutCount();
    cards = page->results().size();
    query->setText("");
    drain();
    state.ResumeTiming();
  }
  if (cards == 0) state.SkipWithError("the query field did not search");
  state.counters["cards"] = static_cast<double>(cards);
  state.counters["laid_out"] = static_cast<double>(laid);
}

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  using namespace moravin;
  benchmark::RegisterBenchmark("BM_Search/rare", BM_Search, std::string("Event number 4242"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Search/common", BM_Search, std::string("task"))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Search/one_letter", BM_Search, std::string("e"))->Unit(benchmark::kMillisecond);
  if (!openBenchDisplay(&argc, &argv)) return 1;
  benchmark::RegisterBenchmark("BM_OneLetterFirstScreen", BM_OneLetterFirstScreen)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
