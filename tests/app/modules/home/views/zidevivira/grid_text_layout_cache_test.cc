/*
 * Checks that a layout cache hands out one shared layout for equal inputs and a separate one when
 * a drawn property differs. The first two tests call the cache directly through a small bundle of
 * default inputs, comparing the returned pointers and the cache size. The last reaches it through
 * two cells that draw with the same cache, so only the size shows whether they shared.
 */
#include "modules/home/views/zidevivira/grid_text_layout_cache.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/zi_devivira_cell.h"

namespace moravin {
namespace {

using Run = GridTextLayout::Run;
using Box = GridTextLayout::Box;

// Default arguments for a lookup. Tests build a fresh one and alter a single field, so a changed
// result can be traced to that field.
struct Input {
  std::vector<Run> runs{{"周会 10:00", Color(0xFFE53935)}};
  TextStyle style{.fontFamily = "Noto Sans CJK SC", .fontSize = 14, .height = 1.2};
  Box box{.width = 150, .maxLines = 2};
  GridTextLayout::Icon icon{15, 14};
};

std::shared_ptr<const GridTextLayout> get(GridTextLayoutCache& cache, const Input& in) {
  return cache.get(in.runs, in.style, in.box, in.icon);
}

TEST(GridTextLayoutCache, EqualInputsShareOneLayoutAndAnyDifferenceMakesAnother) {
  struct Change {
    const char* name;
    std::function<void(Input&)> apply;
  };
  const Change kChanges[] = {
      {"text", [](Input& in) { in.runs[0].text = "周会 10:30"; }},
      {"text split into two runs",
       [](Input& in) { in.runs = {{"周会 ", Color(0xFFE53935)}, {"10:00", Color(0xFFE53935)}}; }},
      {"colour", [](Input& in) { in.runs[0].color = Color(0x80E53935); }},
      {"line through", [](Input& in) { in.runs[0].lineThrough = true; }},
      {"decoration colour", [](Input& in) { in.runs[0].decorationColor = Color(0xFF000000); }},
      {"icon slot", [](Input& in) { in.runs.insert(in.runs.begin(), GridTextLayout::Run{.iconSlot = true}); }},
      {"family", [](Input& in) { in.style.fontFamily = "Noto Sans CJK KR"; }},
      {"size", [](Input& in) { in.style.fontSize = 15; }},
      {"weight", [](Input& in) { in.style.fontWeight = 700; }},
      {"line height", [](Input& in) { in.style.height.reset(); }},
      {"letter spacing", [](Input& in) { in.style.letterSpacing = 0.5; }},
      {"width", [](Input& in) { in.box.width = 151; }},
      {"no wrapping", [](Input& in) { in.box.wrap = false; }},
      {"line limit", [](Input& in) { in.box.maxLines = 0; }},
      {"ellipsis", [](Input& in) { in.box.ellipsize = true; }},
      {"centred", [](Input& in) { in.box.center = true; }},
      {"icon size", [](Input& in) { in.icon.width = 16; }},
  };
  GridTextLayoutCache cache;
  const auto base = get(cache, Input{});
  // Compares shared pointers, so this demands the very same layout object, not merely an equal
  // one.
  EXPECT_EQ(get(cache, Input{}), base);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    Input in;
    c.apply(in);
    const auto other = get(cache, in);
    // The test still holds base, so its address cannot be reused and unequal pointers really mean
    // two layouts.
    EXPECT_NE(other, base);
    EXPECT_EQ(get(cache, in), other);
  }
  // One entry per change plus the base: 17 + 1 = 18. This also proves that the changed inputs
  // differ from one another, not just from the base.
  EXPECT_EQ(cache.size(), std::size(kChanges) + 1);
  // The style's own colour is not drawn (runs bring theirs), so it shares.
  Input recoloured;
  recoloured.style.color = Color(0xFF00FF00);
  EXPECT_EQ(get(cache, recoloured), base);
}

TEST(GridTextLayoutCache, WhenFullForgetsTheLayoutsNoOneHolds) {
  GridTextLayoutCache cache;
  Input in;
  in.runs[0].text = "held";
  const auto held = get(cache, in);
  // Starts at 1 because the held layout already takes one place. The returned pointers are dropped
  // at once, leaving these entries with no holder outside the cache.
  for (std::size_t i = 1; i < GridTextLayoutCache::kMaxLayouts; ++i) {
    in.runs[0].text = std::to_string(i);
    (void)get(cache, in);
  }
  EXPECT_EQ(cache.size(), GridTextLayoutCache::kMaxLayouts);
  in.runs[0].text = "one more";
  (void)get(cache, in);
  // What remains is the held layout and the one just added.
  EXPECT_EQ(cache.size(), 2u);
  in.runs[0].text = "held";
  EXPECT_EQ(get(cache, in), held);
}

TEST(GridTextLayoutCache, CellsOfATableShareTheirTexts) {
  const GridSettings s = GridSettings::defaults(false);
  // Builds a new input on each call, so the cells share by equal values rather than by a common
  // object.
  const auto input = [] {
    return ZIDeviviraCell::Input{.dateKey = "2024-03-07",
                                 .cellType = 3,
                                 .caption = "7",
                                 .lunarText = "初五",
                                 .content = "买牛奶\n写周报",
                                 .events = ZIDeviviraCell::Events::of({{"周会", 2, false, false}}),
                                 .languageCode = "chs"};
  };
  // Declared before the cells, so it outlives the pointers they are given.
  GridTextLayoutCache cache;
  ZIDeviviraCell first(input(), s);
  ZIDeviviraCell second(input(), s);
  first.shareLayouts(&cache);
  second.shareLayouts(&cache);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 200);
  cairo_t* cr = cairo_create(surface);
  first.draw(cr, 160, 200);
  // The caption, the second line and three entries.
  EXPECT_EQ(cache.size(), 5u);
  // Equal texts at the same size must add no entries.
  second.draw(cr, 160, 200);
  EXPECT_EQ(cache.size(), 5u);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace moravin
