// The count of iterations for a benchmark that fixes its own (a slow whole-screen or
// whole-data run): that count when run for figures, one in the test suite's brief run
// (MORAVIN_BENCH_BRIEF set), which only checks that every benchmark still runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace moravin {

// Whether this is the test suite's brief run.
inline bool benchBrief() { return std::getenv("MORAVIN_BENCH_BRIEF") != nullptr; }

inline benchmark::IterationCount benchIterations(benchmark::IterationCount forFigures) {
  return benchBrief() ? 1 : forFigures;
}

}  // namespace moravin
