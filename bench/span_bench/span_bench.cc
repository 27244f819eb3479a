// The span builder over a 10,000-line marked-up body, and the rich field re-styled after
// one typed character in a 2,000-line body (needs a display; skipped without one).
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <fmt/format.h>

#include "components/richtext/rich_text_field.h"
#include "utils/markdown/mark_down.h"

namespace moravin {
namespace {

// Plain, completed, coloured and completed-coloured lines in turn, with ids and times.
std::string body(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    MarkDown md;
    md.text = fmt::format("line {} with some words to show [x]", i);
    md.completed = i % 4 == 1 || i % 4 == 3;
    if (i % 4 >= 2) md.color = 0xFFE53935u;
    md.id = fmt::format("12141010{:05d}", i);
    MarkDown::MakeOptions o;
    o.genId = false;
    out += i % 5 == 4 ? md.text : md.make(o);
    if (i + 1 < lines) out += '\n';
  }
  return out;
}

void BM_SpansOf10000Lines(benchmark::State& state) {
  const std::string text = body(10000);
  const ZQSpecialTextSpanBuilder builder;
  for (auto _ : state) benchmark::DoNotOptimize(builder.build(text, {}));
}
BENCHMARK(BM_SpansOf10000Lines)->Unit(benchmark::kMillisecond);

void BM_RestyleAfterOneTypedCharIn2000Lines(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  RichTextFieldOptions o;
  o.spanBuilder = std::make_shared<ZQSpecialTextSpanBuilder>();
  RichTextField field(std::make_shared<TextEditingController>(body(2000)), nullptr, o);
  auto buffer = field.get_buffer();
  const int middle = buffer->size() / 2;
  for (auto _ : state) {
    buffer->insert(buffer->get_iter_at_offset(middle), "a");  // re-styles the field
    state.PauseTiming();
    buffer->erase(buffer->get_iter_at_offset(middle), buffer->get_iter_at_offset(middle + 1));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestyleAfterOneTypedCharIn2000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
