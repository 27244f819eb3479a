// One month-grid page built and every visible cell and label read through the
// exported functions, as the application does for each page, per display mode.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "orlenta/orlenta_api.h"

namespace {

void BM_PageThroughExports(benchmark::State& state) {
  SetDispMonth(static_cast<int32_t>(state.range(0)));
  InitCalendarLogicDt(1);
  int32_t offset = 0;
  int64_t cells = 0;
  for (auto _ : state) {
    // Walk a span of pages so the week-number memo holds the dates, as it does
    // once the application has shown the months around today.
    GotoTodayOffset(offset);
    offset = offset == 12 ? -12 : offset + 1;
    const int32_t rows = GetContentRows();
    const int32_t columns = GetContentColumns();
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        benchmark::DoNotOptimize(GetContentItem(r, c));
        ++cells;
      }
    }
    for (int32_t c = 0; c < columns; ++c) benchmark::DoNotOptimize(GetCalendarWeekByColumns(c));
    const int32_t labels = GetWeekNumberCount();
    for (int32_t i = 0; i < labels; ++i) benchmark::DoNotOptimize(GetWeekNumberItemWithIndex(i));
    benchmark::DoNotOptimize(GetContentDate());
  }
  state.counters["cells/page"] = benchmark::Counter(static_cast<double>(cells) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_PageThroughExports)->ArgName("dispMonth")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

int RunColdPass();  // lunar_bench.cc

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--cold-pass") return RunColdPass();
  // Every build writes its page dump to standard output; send that to /dev/null
  // (its cost stays in the figure) and keep the report on the original output.
  const int report = dup(STDOUT_FILENO);
  const int devNull = open("/dev/null", O_WRONLY);
  if (report < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) return 1;
  std::ofstream out("/proc/self/fd/" + std::to_string(report));
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);  // no colour codes in logs
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
