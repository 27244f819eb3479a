// The first day editor (rows under one line field): opening its page in a shown window on
// a day of 200 or 1,000 lines under 10 events, up to the first frame drawn, and a
// character typed into the focused row of a 1,000-line day, handled and drawn. Real data
// services over record boxes in a temporary folder. Needs an X display (run under
// xvfb-run).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench/common/drain.h"
#include "bench/common/bench_data_context.h"
#include "support/frames.h"
#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "framework/registry.h"
#include "modules/editor/pages/editor_page.h"
#include "modules/editor/views/line_text.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "res/theme/zq_images.h"
#include "support/temp_home.h"
#include "utils/date_util/clock.h"

namespace moravin {
namespace {

constexpr const char* kOpenedDate = "2024-03-20";
constexpr int kEvents = 10;

std::shared_ptr<ItemTable> dayOf(int lines) {
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = "zqcal_mdays_20240320";
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i != 0) text += '\n';
    text += i % 3 == 0 ? fmt::format("<font color=\"#FF0000\">[id:0320100{:06d}][tsp:1710900000]买牛奶 line {}</font>", i, i)
                       : fmt::format("[id:0320101{:06d}][tsp:1710900000]line {}", i, i);
  }
  item->it_content = text;
  item->u_id = 0;
  item->it_mdate = "2024-03-20T01:05:07.042000Z";
  item->it_mtime = false;
  return item;
}

std::shared_ptr<EventTable> eventOf(int n) {
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = fmt::format("ev_bench_{:02d}", n);
  e->ev_type = 1;
  e->ev_content = fmt::format("Event {} of the day", n);
  e->ev_start_date = std::string(kOpenedDate) + "T00:00:00.000+0800";
  e->set_ev_recurrence(R"({"RRULE":{"FREQ":"DAILY","UNTIL":"20240320"}})");
  e->ev_status = 1;
  e->u_id = 0;
  e->ev_mtime = false;
  return e;
}

// The stores and services the page reads, with one day of `lines` lines.
class Data {
 public:
  explicit Data(int lines) {
    BenchServices::openStores(home_.documentsDir());
    RecordBox<ItemTable>::Entries items{{"zqcal_mdays_20240320", dayOf(lines)}};
    RecordBox<EventTable>::Entries events;
    for (int n = 0; n < kEvents; ++n) events.emplace_back(*eventOf(n)->ev_unique_id, eventOf(n));
    if (!HiveDb::itemTable()->putAll(items).isOk() || !HiveDb::eventTable()->putAll(events).isOk()) std::exit(1);
    BenchServices::put(account_, context_, true);
  }
  ~Data() {
    Registry::instance().clear();
    HiveDb::close();
    SharedPref::resetForTest();
  }

 private:
  test::TempHome home_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
};

// A window of the card's size on screen, into which the page opens as the program opens
// it: into a window already shown (the navigator pushes it there). A page shown together
// with a new window gives its line field a first allocation in which GTK drops the size
// the field asks for as it lays out its text, which leaves the field's row too short.
struct Page {
  Page() {
    window.set_default_size(400, 600);
    window.show_all();
    drain();
    test::drawNextFrame(window);
  }
  // The page added, shown and drawn once.
  void open() {
    page = Gtk::make_managed<EditorPage>(kOpenedDate, [] {});
    window.add(*page);
    page->show();
    drain();
    test::drawNextFrame(window);
  }
  ~Page() {
    // Leaving saves; an unchanged day writes nothing.
    delete page;
    drain();
  }
  Gtk::Window window;
  EditorPage* page = nullptr;
};

void BM_FirstEditorOpen(benchmark::State& state) {
  Data data(static_cast<int>(state.range(0)));
  // Fonts, icons and style sheets are read by the first page; a later opening finds them.
  {
    Page warm;
    warm.open();
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>();
    state.ResumeTiming();
    page->open();
    state.PauseTiming();
    if (page->page->rows().rowViews().size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("the page did not show every line");
    }
    page.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstEditorOpen)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FirstEditorKeystroke(benchmark::State& state) {
  Data data(1000);
  Page page;
  page.open();
  page.page->controller().focusNode().requestFocus();
  drain();
  auto buffer = page.page->field().get_buffer();
  for (auto _ : state) {
    buffer->insert_interactive_at_cursor("x");
    drain();
    test::drawNextFrame(page.window);
  }
}
BENCHMARK(BM_FirstEditorKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin
