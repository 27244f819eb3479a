// Lunar conversion and solar-term look-ups: computed afresh, and answered from the
// engine's memo caches through the exported functions (lock included).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/calendar_lunar_converter.h"
#include "engine/calendar_lunar_solar_terms.h"
#include "engine/calendar_platform_api.h"
#include "orlenta/orlenta_api.h"
#include "bench/common/bench_iterations.h"

namespace {

using namespace std::chrono;

// Both ends are included, so 1 January to 31 December 2024 gives 366 entries; a last day before
// the first gives an empty list.
std::vector<CCalendarSolarDate> daysBetween(sys_days first, sys_days last) {
  std::vector<CCalendarSolarDate> out;
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    // A chrono month or day converts explicitly to unsigned, not to int, hence the double cast;
    // the year converts to int directly.
    out.push_back({static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())), 0});
  }
  return out;
}

const std::vector<CCalendarSolarDate>& everyDay1901To2100() {
  // Built at the first call and kept for the process: 73,049 days, as 2000 is a leap year and 2100
  // is not. Whoever calls first pays for the building, so timed code needs an earlier call.
  static const auto days = daysBetween(year{1901} / January / 1, year{2100} / December / 31);
  return days;
}

const std::vector<CCalendarSolarDate>& everyDayOf2024() {
  static const auto days = daysBetween(year{2024} / January / 1, year{2024} / December / 31);
  return days;
}

// What a user's pass over the years costs: the lunar date and the term check of
// every day 1901-2100 through the exports, once with nothing computed yet (a
// fresh process, so no memo or year table is warm) and once answered again.
void OneFullPass() {
  for (const CCalendarSolarDate& d : everyDay1901To2100()) {
    benchmark::DoNotOptimize(ConverterLunarWithDate(d));
    benchmark::DoNotOptimize(Check24SekkiWithDate(d));
  }
}

// Seconds is the total over all passes: 2.19147 s in 3 passes over 73,049 days gives 10
// microseconds a day.
double MicrosPerDay(double seconds, benchmark::IterationCount passes) {
  return seconds * 1e6 / (static_cast<double>(everyDay1901To2100().size()) * static_cast<double>(passes));
}

// Each iteration runs this same program again with a flag that main answers before any benchmark
// starts. The child times itself and sends the figure through a pipe, so process start-up stays
// out of the result.
void BM_ColdPassEveryDay1901To2100(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, replacing the /dev/null that main
    // put there for this process.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "/proc/self/exe";
    char flag[] = "--cold-pass";
    char* argv[] = {self, flag, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading: while it stays open, the loop below
    // never sees end of file and hangs.
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // The order matters: the child's id is used only after a successful spawn, and the status is
    // decoded only once waitpid has filled it. The empty check keeps std::stod below from
    // throwing.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        text.empty()) {
      state.SkipWithError("cold pass child failed");
      return;
    }
    // With UseManualTime this figure, not the loop's own clock, is the time reported for the
    // iteration.
    state.SetIterationTime(std::stod(text));
    seconds += std::stod(text);
  }
  state.counters["us/day"] = MicrosPerDay(seconds, state.iterations());
}
BENCHMARK(BM_ColdPassEveryDay1901To2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(moravin::benchIterations(3));

void BM_WarmPassEveryDay1901To2100(benchmark::State& state) {
  // A process-wide setting, so each benchmark sets it before its first conversion and does not
  // depend on which others ran.
  g_mac_timezone = 8;
  // Untimed pass that fills the memos, so the loop below measures answers already computed.
  OneFullPass();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OneFullPass();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us/day"] = MicrosPerDay(seconds, state.iterations());
}
BENCHMARK(BM_WarmPassEveryDay1901To2100)->Unit(benchmark::kMillisecond);

void BM_LunarEveryDay1901To2100_Uncached(benchmark::State& state) {
  g_mac_timezone = 8;
  const CCalendarLunarConverter converter;
  // Two centuries take tens of seconds; the brief run converts one year of them.
  const std::vector<CCalendarSolarDate>& every = everyDay1901To2100();
  // 1901 has 365 days, so the 366 entries of the brief run reach 1 January 1902.
  const std::size_t days = moravin::benchBrief() ? std::min<std::size_t>(366, every.size()) : every.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < days; ++i) benchmark::DoNotOptimize(converter.Converter(every[i]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days));
}
BENCHMARK(BM_LunarEveryDay1901To2100_Uncached)->Unit(benchmark::kMillisecond)->Iterations(moravin::benchIterations(2));

void BM_LunarEveryDay1901To2100_Cached(benchmark::State& state) {
  g_mac_timezone = 8;
  // Converts every date once before timing starts, so the first measured iteration is as warm as
  // the later ones.
  for (const CCalendarSolarDate& d : everyDay1901To2100()) benchmark::DoNotOptimize(ConverterLunarWithDate(d));
  for (auto _ : state) {
    for (const CCalendarSolarDate& d : everyDay1901To2100()) benchmark::DoNotOptimize(ConverterLunarWithDate(d));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(everyDay1901To2100().size()));
}
BENCHMARK(BM_LunarEveryDay1901To2100_Cached)->Unit(benchmark::kMillisecond);

void BM_SolarTermEveryDayOfAYear_Uncached(benchmark::State& state) {
  g_mac_timezone = 8;
  CCalendarLunarSolarTerms terms;
  for (auto _ : state) {
    for (const CCalendarSolarDate& d : everyDayOf2024()) {
      benchmark::DoNotOptimize(terms.Check24Sekki(d.year, d.month, d.day));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(everyDayOf2024().size()));
}
BENCHMARK(BM_SolarTermEveryDayOfAYear_Uncached)->Unit(benchmark::kMillisecond);

void BM_SolarTermEveryDayOfAYear_Cached(benchmark::State& state) {
  g_mac_timezone = 8;
  for (const CCalendarSolarDate& d : everyDayOf2024()) benchmark::DoNotOptimize(Check24SekkiWithDate(d));
  for (auto _ : state) {
    for (const CCalendarSolarDate& d : everyDayOf2024()) benchmark::DoNotOptimize(Check24SekkiWithDate(d));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(everyDayOf2024().size()));
}
BENCHMARK(BM_SolarTermEveryDayOfAYear_Cached)->Unit(benchmark::kMicrosecond);

void BM_SolarTermsOfOneYear(benchmark::State& state) {
  g_mac_timezone = 8;
  CCalendarLunarSolarTerms terms;
  // Hides std::chrono::year in this function; the same struct is passed to every call.
  tag24SekkiResult year;
  for (auto _ : state) benchmark::DoNotOptimize(terms._GetSekkiByYear(2024, &year));
}
BENCHMARK(BM_SolarTermsOfOneYear)->Unit(benchmark::kMicrosecond);

}  // namespace

// Child of BM_ColdPassEveryDay1901To2100: one pass in this fresh process; writes
// its duration in seconds.
int RunColdPass() {
  g_mac_timezone = 8;
  everyDay1901To2100();  // the date list is the bench's, not the user's cost
  const auto start = std::chrono::steady_clock::now();
  OneFullPass();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // The parent parses this text from its start, so nothing else may be printed to standard output
  // before it.
  std::printf("%.9f\n", spent.count());
  return 0;
}
