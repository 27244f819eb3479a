// The day editor's keystroke and opening costs: a character, Enter, a Backspace join and
// a completion in a 1,000-line day, each handled by the line engine and the field (tags,
// gutters) and drawn in every frame it makes the program draw (counted as "frames" per
// keystroke; Enter and the join also with the edited line in view, where the lines below
// it are drawn again); and a field with 200 or 1,000 lines made, laid out and drawn.
// Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <string>

#include "bench/common/drain.h"
#include "support/frames.h"
#include "framework/lifetime.h"
#include "modules/editor/controllers/line_engine.h"
#include "modules/editor/views/editor_text_field.h"
#include "bench/common/bench_display.h"

namespace moravin {
namespace {

std::string day(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i != 0) text += '\n';
    text += i % 3 == 0 ? "<font color=\"#FF0000\">[id:0320100000" + std::to_string(100 + i % 900) + "][tsp:1710900000]买牛奶 line " +
                             std::to_string(i) + "</font>"
                       : "[id:0320100001" + std::to_string(100 + i % 900) + "][tsp:1710900000]line " + std::to_string(i);
  }
  return text;
}

struct Fixture {
  explicit Fixture(int lines) {
    controller.setValue(day(lines), TextSelection::collapsed(0));
    engine.dealContentTextChanged();
    EditorTextField::Options options;
    options.textStyle.fontFamily = "Noto Sans CJK SC";
    options.textStyle.fontSize = 15;
    options.textStyle.height = 2.0;
    options.showIndex = true;
    field = Gtk::make_managed<EditorTextField>(engine, focus, options);
    // As the card holds it: the field grows in a box under a scroller.
    content.pack_start(*field, Gtk::PACK_SHRINK);
    scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll.add(content);
    window.set_default_size(360, 400);
    window.add(scroll);
    window.show_all();
    drain();
  }
  // Everything up to the next frame.
  void settle() {
    drain();
    test::drawNextFrame(window);
  }
  // One edit of the buffer as a typed key makes it, after a pause as between a person's
  // keys, handled and drawn in all the frames it asks for.
  template <class Edit>
  void keystroke(benchmark::State& state, Edit edit) {
    state.PauseTiming();
    g_usleep(test::kPauseBetweenKeysUs);
    state.ResumeTiming();
    edit();
    frames += test::drawFramesOfChange(window);
    ++keys;
  }
  void report(benchmark::State& state) const {
    state.counters["frames"] = benchmark::Counter(keys > 0 ? static_cast<double>(frames) / keys : 0);
  }
  // Scrolls the column so that `line` stands in the middle of the view.
  void showLine(int line) {
    int y = 0;
    int height = 0;
    field->get_line_yrange(field->get_buffer()->get_iter_at_line(line), y, height);
    auto adjustment = scroll.get_vadjustment();
    adjustment->set_value(y - adjustment->get_page_size() / 2);
    settle();
  }
  Lifetime lifetime;
  TextEditingController controller;
  FocusNode focus;
  LineEngine engine{controller, lifetime, {}};
  Gtk::Window window;
  Gtk::ScrolledWindow scroll;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
  EditorTextField* field = nullptr;
  long frames = 0;  // drawn for `keys` keystrokes
  long keys = 0;
};

void BM_KeystrokeCharacter(benchmark::State& state) {
  Fixture f(1000);
  if (state.range(0) != 0) f.showLine(500);
  auto buffer = f.field->get_buffer();
  for (auto _ : state) {
    f.keystroke(state, [&] { buffer->insert(buffer->get_iter_at_line_offset(500, 40), "x"); });
  }
  f.report(state);
}
BENCHMARK(BM_KeystrokeCharacter)->ArgName("inView")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_KeystrokeEnterThenBackspaceJoin(benchmark::State& state) {
  Fixture f(1000);
  if (state.range(0) != 0) f.showLine(501);
  auto buffer = f.field->get_buffer();
  for (auto _ : state) {
    // Enter splits the line.
    f.keystroke(state, [&] { buffer->insert(buffer->get_iter_at_line_offset(501, 40), "\n"); });
    // Backspace at the new line's start joins it back.
    f.keystroke(state, [&] {
      auto start = buffer->get_iter_at_line(502);
      auto before = start;
      before.backward_char();
      buffer->erase(before, start);
    });
  }
  f.report(state);
}
// Argument 1: the edited line in the middle of the view.
BENCHMARK(BM_KeystrokeEnterThenBackspaceJoin)->ArgName("inView")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_KeystrokeTick(benchmark::State& state) {
  Fixture f(1000);
  bool flag = true;
  for (auto _ : state) {
    f.keystroke(state, [&] { f.engine.toggleComplete(600, flag); });
    flag = !flag;
  }
  f.report(state);
}
BENCHMARK(BM_KeystrokeTick)->Unit(benchmark::kMillisecond);

void BM_OpenField(benchmark::State& state) {
  for (auto _ : state) {
    Fixture f(static_cast<int>(state.range(0)));
    f.settle();
  }
}
BENCHMARK(BM_OpenField)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  if (!moravin::openBenchDisplay(&argc, &argv)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
