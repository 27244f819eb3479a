// Drawing the desktop-widget previews into an off-screen surface over the engine's page
// of today: the month preview of 340 with 6 rows, and a whole gallery redraw (month,
// week, today, five countdowns and the countdown list), each gathering what it draws
// afresh as the screen does.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/mine/views/preview_card_painter.h"
#include "modules/mine/views/preview_grid_painter.h"
#include "orlenta/orlenta_library.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// The surface is 400 pixels on a side, so a 340 preview leaves 60 pixels per axis for the offset
// applied in drawInto and whatever is drawn past the far edge. Cairo silently clips anything
// beyond that, so a larger preview needs a larger surface.
constexpr int kSurfaceSide = 400;
const Color kPink{0xFFFDB7B7};
const Color kPinkText{0xFF5E2F2F};

// The services the previews read, with today's page built for six floating rows.
class Services {
 public:
  // The asset root and the engine's symbols are set before the calendar service starts, and the
  // config service is created first because the calendar service is constructed with a reference
  // to it.
  Services() {
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    Orlenta::shared().setSymbols(std::make_unique<OrlentaLibrary>(
        std::vector<std::string>{std::string(moravin::test::binaryDir()) + "/bin/lib/liborlenta_plugin.so"}));
    Registry& r = Registry::instance();
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    calendar_ = &r.put<CalendarService>(
        std::make_unique<CalendarService>(*config_, nullptr, Orlenta::shared(), CalendarService::UserData{}), true);
    std::string error;
    // The chain stops at the first step that fails. The floating mode and six rows are set before
    // the page cache is built, so that today's page is laid out with them.
    ok_ = calendar_->initCalendarService(&error) && config_->dipsMonth(EDispMonth::floating) && config_->maxRow(6) &&
          calendar_->initPageCacheOffset({0});
    // The page is read back as proof: a null page or another row count leaves ok_ false, and the
    // benchmarks then skip instead of timing a different drawing.
    const auto page = calendar_->getPageCache(0);
    ok_ = ok_ && page && page->rowCount == 6;
  }
  // Removal runs in reverse order of creation, so the calendar service goes before the config
  // service it was built on. The registry is then free for the next benchmark run, which creates
  // its own Services.
  ~Services() {
    Registry::instance().remove<CalendarService>(true);
    Registry::instance().remove<CalendarConfigService>(true);
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  // Borrowed pointers: ownership moved into the registry with the unique_ptr.
  CalendarConfigService* config_ = nullptr;
  CalendarService* calendar_ = nullptr;
  bool ok_ = false;
};

// Each drawing gets its own context, so the translation and any state that paint sets end with it.
// The surface is not cleared, so successive drawings land on top of earlier pixels.
void drawInto(cairo_surface_t* surface, const std::function<void(cairo_t*)>& paint) {
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, PreviewGridPainter::kShadowMargin, PreviewGridPainter::kShadowMargin);
  paint(cr);
  cairo_destroy(cr);
}

// `cached`: the layouts live on between drawings, as in a preview on screen.
void monthPreview(benchmark::State& state) {
  Services services;
  if (!services.ok()) {
    state.SkipWithError("no page of six rows from the engine");
    return;
  }
  const bool cached = state.range(0) != 0;
  GridTextLayoutCache layouts;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSurfaceSide, kSurfaceSide);
  for (auto _ : state) {
    // Built in both variants and discarded after each iteration; with cached 0 it starts empty, so
    // every layout is made again.
    GridTextLayoutCache fresh;
    const auto in = PreviewGridPainter::current(PreviewGridPainter::Kind::month, 340, kPink, kPinkText, 0.9);
    drawInto(surface, [&](cairo_t* cr) { PreviewGridPainter::paint(cr, in, cached ? &layouts : &fresh); });
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(monthPreview)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond);

void galleryRedraw(benchmark::State& state) {
  Services services;
  if (!services.ok()) {
    state.SkipWithError("no page of six rows from the engine");
    return;
  }
  const bool cached = state.range(0) != 0;
  // Month and week keep separate caches, so neither preview's layouts mix with the other's.
  GridTextLayoutCache monthLayouts;
  GridTextLayoutCache weekLayouts;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSurfaceSide, kSurfaceSide);
  const Color scaffold = ZQColors::getColor("scaffoldBg");
  const Color text = ZQColors::getColor("textPowerful");
  struct Countdown {
    const char* image;
    const char* title;
    Color color;
  };
  const Countdown kCountdowns[] = {{"bgcdwCustom", "Default", Color(0xFF000000)},
                                   {"bgcdwBirthday", "Birthday", Color(0xFF000000)},
                                   {"bgcdwFestival", "Festival", Color(0xFFFFFFFF)},
                                   {"bgcdwMemorial", "Memorial Day", Color(0xFFFFFFFF)},
                                   {"bgcdwExam", "Exam", Color(0xFFFFFFFF)}};
  // One iteration makes nine drawings: month, week, today, five countdowns and the list. Only the
  // first two take a layout cache, so the cached argument affects just those.
  for (auto _ : state) {
    GridTextLayoutCache freshMonth;
    GridTextLayoutCache freshWeek;
    const auto month = PreviewGridPainter::current(PreviewGridPainter::Kind::month, 340, kPink, kPinkText, 0.9);
    drawInto(surface, [&](cairo_t* cr) { PreviewGridPainter::paint(cr, month, cached ? &monthLayouts : &freshMonth); });
    const auto week = PreviewGridPainter::current(PreviewGridPainter::Kind::week, 340, scaffold, text, 0.9);
    drawInto(surface, [&](cairo_t* cr) { PreviewGridPainter::paint(cr, week, cached ? &weekLayouts : &freshWeek); });
    const auto today = PreviewCardPainter::currentToday(scaffold, text, 0.9);
    drawInto(surface, [&](cairo_t* cr) { PreviewCardPainter::paint(cr, today); });
    for (const Countdown& c : kCountdowns) {
      const auto countdown = PreviewCardPainter::currentCountdown(c.image, c.title, c.color);
      drawInto(surface, [&](cairo_t* cr) { PreviewCardPainter::paint(cr, countdown); });
    }
    const auto list = PreviewCardPainter::currentCountdownList();
    drawInto(surface, [&](cairo_t* cr) { PreviewCardPainter::paint(cr, list); });
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(galleryRedraw)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

BENCHMARK_MAIN();
