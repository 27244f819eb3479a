// Laying out and drawing one month-grid page whose 42 cells each hold six entries (two
// events and four lines of text, some coloured or completed) into an off-screen surface.
// The cells show the same events and lines, as a page of repeating ones does; the
// "distinct" page gives every cell texts of its own, so no cell's layouts serve another.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <fmt/format.h>

#include <memory>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/zi_devivira_grid.h"
#include "res/theme/zq_images.h"
#include "bench/common/bench_display.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

constexpr int kRows = 6;
constexpr int kColumns = 7;
constexpr double kWidth = 1100;
constexpr double kHeight = 720;
constexpr int kSurfaceHeight = 2400;

// The cell's input; `events` gets its events, which the row measurement reads too.
ZIDeviviraCell::Input dayInput(int row, int column, bool distinct, std::vector<ZIDeviviraCell::Event>& events) {
  const int day = row * kColumns + column + 1;
  const std::string own = distinct ? fmt::format(" #{}", day) : "";
  ZIDeviviraCell::Input in;
  in.dateKey = fmt::format("2024-03-{:02d}", (day - 1) % 31 + 1);
  in.cellType = day == 10 ? 4 : (column >= 5 ? 5 : 3);
  in.caption = std::to_string((day - 1) % 31 + 1);
  in.lunarText = day % 7 == 0 ? "惊蛰" : "初五";
  in.alternateType = day % 7 == 0 ? 2 : 1;
  in.holidayType = day % 9 == 0 ? 1 : 0;
  in.bgColor = day % 5 == 0 ? "C0E0FF" : "";
  events = {{"<font color=\"#E53935\">周会 10:00" + own + "</font>", 2, false, false},
            {"项目评审与排期讨论" + own, 1, false, day % 2 == 0}};
  in.events = ZIDeviviraCell::Events::of(events);
  in.content = "[+][id:0307101010123]买牛奶" + own + "\n" +
               "<font color=\"#1E88E5\">[id:0307101010124]给客户回电话" + own + "</font>\n" +
               "写周报 Weekly report draft" + own + "\n" + "健身 45 分钟" + own;
  in.isCurrentMonth = row > 0 || column > 3;
  in.languageCode = "chs";
  return in;
}

std::unique_ptr<ZIDeviviraGrid> buildPage(const GridSettings& settings, bool distinct = false) {
  auto grid = std::make_unique<ZIDeviviraGrid>(kRows, kColumns, settings);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::vector<ZIDeviviraCell::Event> events;
      ZIDeviviraCell::Input in = dayInput(r, c, distinct, events);
      std::vector<std::string> eventTexts;
      for (const auto& e : events) eventTexts.push_back(e.content);
      auto entries =
          ZIDeviviraRowHeights::cellEntries(eventTexts, in.content, settings.cellShowIndex, settings.showEventIcon);
      grid->setCell(r, c, std::make_unique<ZIDeviviraCell>(std::move(in), settings), std::move(entries));
    }
  }
  grid->layOutRows(kWidth, kHeight);
  return grid;
}

void layOutAndDraw(benchmark::State& state, bool distinct) {
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  GridSettings settings = GridSettings::defaults(false);
  settings.cellFullDisplay = state.range(0) != 0;
  // Tall enough for the whole table (six entries overflow 720 px), so every cell is drawn.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), kSurfaceHeight);
  for (auto _ : state) {
    auto grid = buildPage(settings, distinct);
    if (grid->height() > kSurfaceHeight) state.SkipWithError("the table is taller than the surface");
    cairo_t* cr = cairo_create(surface);
    grid->draw(cr, kWidth);
    cairo_destroy(cr);
    benchmark::DoNotOptimize(grid->height());
  }
  cairo_surface_destroy(surface);
}

void BM_LayOutAndDrawPage(benchmark::State& state) { layOutAndDraw(state, false); }
BENCHMARK(BM_LayOutAndDrawPage)->Arg(0)->Arg(1)->ArgName("fullDisplay")->Unit(benchmark::kMillisecond);

void BM_LayOutAndDrawDistinctPage(benchmark::State& state) { layOutAndDraw(state, true); }
BENCHMARK(BM_LayOutAndDrawDistinctPage)->Arg(0)->Arg(1)->ArgName("fullDisplay")->Unit(benchmark::kMillisecond);

// A redraw of a page already laid out (scrolling, exposure): the cells keep their layouts.
void BM_RedrawPage(benchmark::State& state) {
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  const GridSettings settings = GridSettings::defaults(false);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), kSurfaceHeight);
  auto grid = buildPage(settings);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    grid->draw(cr, kWidth);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RedrawPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  // The theme's pictures are drawn through GTK's icon loading, which needs a display.
  if (!moravin::openBenchDisplay(&argc, &argv)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
