// Lunar conversion and solar-term look-ups: computed afresh, and answered from the
// engine's memo caches through the exported functions (lock included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/calendar_lunar_converter.h"
#include "engine/calendar_lunar_solar_terms.h"
#include "engine/calendar_platform_api.h"
#include "orlenta/orlenta_api.h"

namespace {

using namespace std::chrono;

std::vector<CCalendarSolarDate> daysBetween(sys_days first, sys_days last) {
  std::vector<CCalendarSolarDate> out;
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    out.push_back({static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())), 0});
  }
  return out;
}

const std::vector<CCalendarSolarDate>& everyDay1901To2100() {
  static const auto days = daysBetween(year{1901} / January / 1, year{2100} / December / 31);
  return days;
}

const std::vector<CCalendarSolarDate>& everyDayOf2024() {
  static const auto days = daysBetween(year{2024} / January / 1, year{2024} / December / 31);
  return days;
}

void BM_LunarEveryDay1901To2100_Uncached(benchmark::State& state) {
  g_mac_timezone = 8;
  const CCalendarLunarConverter converter;
  for (auto _ : state) {
    for (const CCalendarSolarDate& d : everyDay1901To2100()) benchmark::DoNotOptimize(converter.Converter(d));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(everyDay1901To2100().size()));
}
BENCHMARK(BM_LunarEveryDay1901To2100_Uncached)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LunarEveryDay1901To2100_Cached(benchmark::State& state) {
  g_mac_timezone = 8;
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
  tag24SekkiResult year;
  for (auto _ : state) benchmark::DoNotOptimize(terms._GetSekkiByYear(2024, &year));
}
BENCHMARK(BM_SolarTermsOfOneYear)->Unit(benchmark::kMicrosecond);

}  // namespace
