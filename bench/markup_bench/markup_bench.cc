// Line markup over a 10,000-line text: parse, make, parse + make, and merges; and the
// three-way merge of two versions that each added many lines to a short base.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "utils/markdown/mark_down.h"

namespace moravin {
namespace {

constexpr int kLines = 10'000;

// A day-item-like mix: most lines carry an id and timestamp, some are ticked, coloured,
// delayed or imported, and the texts mix Latin and Chinese.
std::vector<std::string> makeLines() {
  std::mt19937 rng(42);
  const char* texts[] = {"buy milk", "call Anna about the quarterly report", "\xE4\xBC\x9A\xE8\xAE\xAE 10:00",
                         "pay rent & bills", "read chapter 3 <draft>", "\xE8\xB7\x91\xE6\xAD\xA5 5km"};
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    const int kind = static_cast<int>(rng() % 10);
    std::string commands = fmt::format("[id:{:013d}][tsp:{}]", 301000000000LL + i, 1710000000 + i);
    if (kind == 0) commands = "[delay:2024-03-12]" + commands;
    if (kind <= 2) commands = "[+]" + commands;
    if (kind == 3) commands += "[aid:" + std::to_string(i) + "]";
    std::string line = commands + texts[rng() % 6];
    if (kind == 4) line = "<font color=\"#FF5733\">" + line + "</font>";
    if (kind == 5) line = texts[rng() % 6];
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += '\n';
  }
  text.pop_back();
  return text;
}

void BM_ParseLines(benchmark::State& state) {
  const auto lines = makeLines();
  for (auto _ : state) {
    for (const auto& line : lines) {
      MarkDown m;
      m.parse(line);
      benchmark::DoNotOptimize(m.text);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);

void BM_MakeLines(benchmark::State& state) {
  const auto lines = makeLines();
  std::vector<MarkDown> models(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) models[i].parse(lines[i]);
  for (auto _ : state) {
    for (auto& m : models) benchmark::DoNotOptimize(m.make({.genId = false}));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MakeLines)->Unit(benchmark::kMillisecond);

// parse then make of every line of the whole text, as the normalisation of a text does.
void BM_ParseMultiLine(benchmark::State& state) {
  const std::string text = join(makeLines());
  for (auto _ : state) benchmark::DoNotOptimize(MarkDown::parseMultiLine(text));
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseMultiLine)->Unit(benchmark::kMillisecond);

void BM_MergeById(benchmark::State& state) {
  auto lines = makeLines();
  for (auto& line : lines) {
    if (line.find("[id:") == std::string::npos) line = "[id:0299000000000][tsp:1]" + line;
  }
  const std::string first = join(lines);
  std::reverse(lines.begin(), lines.end());
  const std::string second = join(lines);
  for (auto _ : state) benchmark::DoNotOptimize(MarkDown::mergeMultiLine(first, second));
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MergeById)->Unit(benchmark::kMillisecond);

void BM_MergeByKey(benchmark::State& state) {
  auto lines = makeLines();
  const std::string first = join(lines) + "\n";  // the trailing empty line forces the key merge
  std::reverse(lines.begin(), lines.end());
  const std::string second = join(lines);
  for (auto _ : state) benchmark::DoNotOptimize(MarkDown::mergeMultiLine(first, second));
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MergeByKey)->Unit(benchmark::kMillisecond);

// Two devices that each added state.range(0) lines of their own to a 100-line base (a
// long note pasted, a list imported on each side while apart), merged three-way: every
// new line of one side is looked for among the new lines of the other. One line in 50 is
// added on both sides alike, and comes out once.
void BM_MergeThreeWayNewOnBoth(benchmark::State& state) {
  const int added = static_cast<int>(state.range(0));
  const auto line = [](long long id, const std::string& text) {
    return fmt::format("[id:{:013d}][tsp:{}]{}", id, 1710000000 + id % 1000, text);
  };
  std::vector<std::string> base;
  for (int i = 0; i < 100; ++i) base.push_back(line(301000000000LL + i, fmt::format("base line {}", i)));
  std::vector<std::string> mine = base;
  std::vector<std::string> theirs = base;
  for (int i = 0; i < added; ++i) {
    const bool both = i % 50 == 0;
    mine.push_back(
        line(302000000000LL + i, both ? fmt::format("added on both {}", i) : fmt::format("mine, item {}", i)));
    theirs.push_back(
        line(303000000000LL + i, both ? fmt::format("added on both {}", i) : fmt::format("theirs, item {}", i)));
  }
  const std::string baseText = join(base);
  const std::string mineText = join(mine);
  const std::string theirText = join(theirs);
  for (auto _ : state) benchmark::DoNotOptimize(MarkDown::mergeThreeWay(baseText, mineText, theirText));
  state.SetItemsProcessed(state.iterations() * added * 2);
}
BENCHMARK(BM_MergeThreeWayNewOnBoth)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
