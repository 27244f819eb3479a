// The day editor's card as a tap on a day opens it in the running program: the card shown
// over a window already on screen, from the tap to the first frame drawn through the
// window's frame clock; and its save by closing (the Back key, as a tap outside), after a
// character was typed, until the card is gone. Big days: 1,000 short lines, 10,000 short
// lines, one line of 20,000 and one of 200,000 characters. "maxTurnMs" is the longest
// main-loop turn (time between two polls of the main context) of the timed part, what a
// user meets as a frozen window. The opening is also measured for 10,000 lines stored
// without line ids, as older stores and other writers of the record format leave them:
// each line gets its id at the opening. Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/common/drain.h"
#include "bench/common/bench_data_context.h"
#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/turn_meter.h"
#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "main/screen_binding.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/big_day_text.h"
#include "support/frames.h"
#include "support/temp_home.h"
#include "bench/common/bench_iterations.h"

namespace moravin {
namespace {

constexpr const char* kDate = "2024-03-20";
constexpr const char* kItemId = "zqcal_mdays_20240320";

enum Shape : int { kLines1000 = 0, kLines10000 = 1, kLine20k = 2, kLine200k = 3, kLines10000NoIds = 4 };

const char* nameOf(int shape) {
  static const char* kNames[] = {"1000 lines", "10000 lines", "one line of 20000 chars", "one line of 200000 chars",
                                 "10000 lines without ids"};
  return kNames[shape];
}

std::string dayText(int shape) {
  switch (shape) {
    case kLines1000: return test::manyLinesDay(1000);
    case kLines10000: return test::manyLinesDay(10'000);
    case kLine20k: return test::longLineDay(20'000);
    case kLines10000NoIds: {
      std::string text;
      for (int i = 0; i < 10'000; ++i) {
        if (i != 0) text += '\n';
        text += i % 3 == 0 ? "<font color=\"#FF0000\">买牛奶 line " + std::to_string(i) + "</font>" : "line " + std::to_string(i);
      }
      return text;
    }
    default: return test::longLineDay(200'000);
  }
}

// The stores, the services, the theme and the screens' hooks as the program has them,
// with one day of the shape's text; a window of the program's size on screen with the
// root dialog host in which the card opens.
class Program {
 public:
  explicit Program(int shape) {
    BenchServices::openStores(home_.documentsDir());
    seed(shape);
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    BenchServices::put(account_, context_, true);
    ScreenBinding::dependencies();
    window_.set_default_size(1100, 760);
    window_.add(overlay_);
    host_ = std::make_unique<DialogHost>(overlay_);
    DialogHost::setRoot(host_.get());
    window_.show_all();
    drain();
    test::drawNextFrame(window_);
  }
  ~Program() {
    while (host_->closeTop()) {
    }
    drain();
    DialogHost::setRoot(nullptr);
    Registry::instance().clear();
    HiveDb::close();
    SharedPref::resetForTest();
  }
  // The day stored with the shape's text, as before the first opening.
  void seed(int shape) {
    auto item = std::make_shared<ItemTable>();
    item->it_unique_id = kItemId;
    item->it_content = dayText(shape);
    item->u_id = 0;
    item->it_mdate = "2024-03-20T01:05:07.042000Z";
    item->it_mtime = false;
    if (!HiveDb::itemTable()->putAll({{kItemId, item}}).isOk()) std::exit(1);
  }
  // The day's text put back through the running data service, as a sync would.
  void reseed(int shape) {
    auto item = std::make_shared<ItemTable>(*CalendarDataService::to().getItemByDate(kDate));
    item->it_content = dayText(shape);
    if (!CalendarDataService::to().updateAndSaveItem(item)) std::exit(1);
    drain();
  }
  // The tap on the day: the card made, shown and drawn once.
  void open() {
    ZIDeviviraEditorEntry::showCard(kDate);
    drain();
    test::drawNextFrame(window_);
  }
  // The Back key, which saves and closes as a tap outside the card does; until it is gone.
  bool close() {
    host_->handleBack();
    for (int turn = 0; host_->count() > 0 && turn < 100'000; ++turn) Gtk::Main::iteration(true);
    drain();
    return host_->count() == 0;
  }
  // The card's editor; nullptr while no card is open.
  EditorPage2* page() { return findPage(); }
  [[nodiscard]] std::string stored() const {
    auto item = HiveDb::itemTable()->get(kItemId);
    return item ? item->it_content.value_or("") : "";
  }
  Gtk::Window& window() { return window_; }

 private:
  EditorPage2* findPage() {
    Gtk::Widget* top = host_->topLayer();
    return top != nullptr ? find(*top) : nullptr;
  }
  static EditorPage2* find(Gtk::Widget& w) {
    if (auto* page = dynamic_cast<EditorPage2*>(&w)) return page;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (Gtk::Widget* child : c->get_children()) {
        if (EditorPage2* page = find(*child)) return page;
      }
    }
    return nullptr;
  }

  test::TempHome home_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
  std::unique_ptr<ThemeCssBridge> css_;
  Gtk::Window window_;
  Gtk::Overlay overlay_;
  std::unique_ptr<DialogHost> host_;
};

void BM_DayCardOpen(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  state.SetLabel(nameOf(shape));
  Program program(shape);
  // Fonts, icons and style sheets are read by the first card; a later one finds them.
  program.open();
  program.close();
  if (shape == kLines10000NoIds) program.reseed(shape);
  TurnMeter meter;
  double longest = 0;
  for (auto _ : state) {
    meter.arm();
    program.open();
    longest = std::max(longest, meter.disarm());
    state.PauseTiming();
    if (program.page() == nullptr) state.SkipWithError("no day editor in the card");
    program.close();
    // Closing stored the ids the opening gave: the next opening meets none again.
    if (shape == kLines10000NoIds) program.reseed(shape);
    state.ResumeTiming();
  }
  state.counters["maxTurnMs"] = longest;
}
BENCHMARK(BM_DayCardOpen)
    ->ArgName("shape")
    ->DenseRange(kLines1000, kLines10000NoIds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

void BM_DayCardSaveByClosing(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  state.SetLabel(nameOf(shape));
  Program program(shape);
  TurnMeter meter;
  double longest = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.open();
    EditorPage2* page = program.page();
    if (page == nullptr) {
      state.SkipWithError("no day editor in the card");
      break;
    }
    // A character typed at the end of the text, handled and drawn: the save writes.
    auto buffer = page->field().get_buffer();
    buffer->insert(buffer->end(), round++ % 2 == 0 ? "x" : "y");
    drain();
    test::drawNextFrame(program.window());
    const std::string before = program.stored();
    meter.arm();
    state.ResumeTiming();
    const bool closed = program.close();
    state.PauseTiming();
    longest = std::max(longest, meter.disarm());
    if (!closed || program.stored() == before) state.SkipWithError("the card did not save and close");
    state.ResumeTiming();
  }
  state.counters["maxTurnMs"] = longest;
}
BENCHMARK(BM_DayCardSaveByClosing)
    ->ArgName("shape")
    ->DenseRange(kLines1000, kLine200k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

// A paste of 1,000 short lines at the end of a day of `shape`'s text, through GTK's own
// paste of the clipboard, until the editor has taken the pasted lines (normalised, their
// gutters laid out) and the frame after that was drawn.
void BM_DayCardPaste1000Lines(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  state.SetLabel(nameOf(shape));
  Program program(shape);
  std::string pasted;
  for (int i = 0; i < 1000; ++i) pasted += "\npasted line " + std::to_string(i);
  TurnMeter meter;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.open();
    EditorPage2* page = program.page();
    if (page == nullptr) {
      state.SkipWithError("no day editor in the card");
      break;
    }
    EditorTextField& field = page->field();
    auto buffer = field.get_buffer();
    buffer->place_cursor(buffer->end());
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(pasted);
    drain();
    const int lines = buffer->get_line_count();
    meter.arm();
    state.ResumeTiming();
    g_signal_emit_by_name(field.gobj(), "paste-clipboard");
    for (int turn = 0; turn < 1'000'000 && (buffer->get_line_count() < lines + 1000 || field.normalisePending()); ++turn) {
      Gtk::Main::iteration(true);
    }
    drain();
    test::drawNextFrame(program.window());
    state.PauseTiming();
    longest = std::max(longest, meter.disarm());
    if (buffer->get_line_count() < lines + 1000 ||
        !page->controller().contentController().text().ends_with("pasted line 999")) {
      state.SkipWithError("the pasted lines did not reach the editor");
      break;
    }
    program.close();
    state.ResumeTiming();
  }
  state.counters["maxTurnMs"] = longest;
}
BENCHMARK(BM_DayCardPaste1000Lines)
    ->ArgName("shape")
    ->Arg(kLines1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

}  // namespace
}  // namespace moravin
