// The notes tab with 1,000 notes of mixed length (some with a line that wraps) in the
// masonry grid of a 1280 px window:
// the first screenful placed and drawn into an off-screen surface, as the tab does when it
// opens (the rest follows on idle turns); every card placed and the first screen drawn;
// and the reload after one note was saved, which lays out that card again and keeps the
// others.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <fmt/format.h>
#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/note/views/note_grid.h"
#include "modules/note/views/note_item_cache.h"
#include "modules/note/views/note_masonry.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

constexpr int kNotes = 1000;
constexpr double kWidth = 1280;
constexpr int kColumns = 6;
constexpr int kScreenHeight = 800;

std::vector<std::shared_ptr<NoteTable>> makeNotes() {
  std::vector<std::shared_ptr<NoteTable>> notes;
  for (int i = 0; i < kNotes; ++i) {
    auto note = std::make_shared<NoteTable>();
    note->nt_unique_id = fmt::format("note_20240301-0800{:02d}-{:03d}", i / 1000, i % 1000);
    note->nt_status = 1;
    note->nt_title = i % 4 == 0 ? "" : fmt::format("便签 Note {} with a longer title that gets cut", i);
    std::string body;
    const int lines = 1 + (i * 7) % 15;  // 1 to 15 lines: some cut after eight
    for (int l = 0; l < lines; ++l) {
      if (l % 3 == 0) body += "[+]";
      if (l % 4 == 1) body += "<font color=\"#1E88E5\">";
      body += fmt::format("[id:0301080000{:03d}]第{}行 line {} of note {}", l, l + 1, l + 1, i);
      // Every fifth note has a line long enough to wrap.
      if (i % 5 == 0 && l == 1) body += " with a longer remark that wraps onto the next line of its card";
      if (l % 4 == 1) body += "</font>";
      body += "\n";
    }
    note->nt_content = body;
    note->nt_info = i % 3 == 0 ? R"({"bgColor":"E0F0FF","textColor":"402000"})" : "{}";
    note->initInfo();
    note->nt_mdate = fmt::format("2024-03-{:02d}T08:00:00.000000Z", 1 + i % 28);
    notes.push_back(note);
  }
  return notes;
}

// What every run needs: the notes, the tab's metrics and locale, and a window-sized surface.
struct Scene {
  Scene() { ZQImages::setAssetRoot(moravin::test::sourceDir()); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() { cairo_surface_destroy(surface); }

  // Draws the cards that start on the first screen; returns how many.
  double drawFirstScreen(const std::vector<NoteGrid::Placed>& cards) const {
    cairo_t* cr = cairo_create(surface);
    double drawn = 0;
    for (const auto& card : cards) {
      if (card.y >= kScreenHeight) continue;
      card.item->draw(cr, card.x, card.y, 0);
      ++drawn;
    }
    cairo_destroy(cr);
    return drawn;
  }
  [[nodiscard]] std::vector<NoteGrid::Placed> layOut(NoteItemCache& cache, double* height = nullptr) const {
    return NoteGrid::layout(notes, kWidth, kColumns, metrics, locale, cache, height);
  }

  std::vector<std::shared_ptr<NoteTable>> notes = makeNotes();
  NoteItem::Metrics metrics{.unit = 1, .textScale = 1, .textSize = 14};
  AppLocale locale = LanguageService::getInstance().getLocale();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), kScreenHeight);
};

// A tab opening: nothing laid out yet. Dropping the cards afterwards is not part of it.
void BM_FirstScreenOfThousandNotes(benchmark::State& state) {
  const Scene scene;
  double cards = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<NoteItemCache>();
    auto masonry = std::make_unique<NoteMasonry>(scene.notes, kWidth, kColumns,
                                                 NoteItem::Style::current(scene.metrics, scene.locale));
    masonry->placeUntil(kScreenHeight, *cache);
    benchmark::DoNotOptimize(scene.drawFirstScreen(masonry->placed()));
    cards = static_cast<double>(masonry->placed().size());
    state.PauseTiming();
    masonry.reset();
    cache.reset();
    state.ResumeTiming();
  }
  state.counters["cardsPlaced"] = cards;
}
BENCHMARK(BM_FirstScreenOfThousandNotes)->Unit(benchmark::kMillisecond);

void BM_LayOutThousandNotes(benchmark::State& state) {
  const Scene scene;
  double height = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<NoteItemCache>();
    auto cards = scene.layOut(*cache, &height);
    benchmark::DoNotOptimize(scene.drawFirstScreen(cards));
    state.PauseTiming();
    cards.clear();
    cache.reset();
    state.ResumeTiming();
  }
  state.counters["gridHeight"] = height;
}
BENCHMARK(BM_LayOutThousandNotes)->Unit(benchmark::kMillisecond);

// One note saved (new text and time, so it moves to the front), then the tab's reload.
void BM_ReloadAfterOneSave(benchmark::State& state) {
  Scene scene;
  NoteItemCache cache;
  scene.drawFirstScreen(scene.layOut(cache));
  int saves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto& notes = scene.notes;
    auto saved = std::make_shared<NoteTable>(*notes[500]);
    saved->nt_content =
        saved->nt_content.value_or("") + fmt::format("[id:0301080009{:03d}]saved {}\n", saves % 1000, saves);
    saved->nt_mdate = fmt::format("2024-04-01T08:{:02d}:{:02d}.000000Z", saves / 60 % 60, saves % 60);
    ++saves;
    notes.erase(notes.begin() + 500);
    notes.insert(notes.begin(), saved);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.drawFirstScreen(scene.layOut(cache)));
  }
}
BENCHMARK(BM_ReloadAfterOneSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  Glib::init();
  Gdk::wrap_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
