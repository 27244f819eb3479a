// The rounded backings behind the grid's entries, filled through a coverage mask that is
// rasterised once per size and kept: a page has a few hundred of them in a handful of
// sizes, and rasterising each rounded path anew cost more than compositing it. The pixels
// are those of filling the path with the quick (FAST) rasteriser. The cache is bounded in
// count and mask size and forgets everything when it fills up. UI thread.
#pragma once

#include <cairo.h>

#include <cstddef>

#include "utils/color.h"

namespace moravin {

class GridBackings final {
 public:
  // Far more than the sizes of one page (columns x line counts).
  static constexpr std::size_t kMaxMasks = 64;
  // Larger boxes (an entry of many lines) are rare: their path is filled, keeping the
  // cache under 64 x 64 KiB.
  static constexpr int kMaxMaskPixels = 65536;

  GridBackings() = delete;

  // Fills a box of whole pixels at (x, y) with corners rounded by `radius`, with the quick
  // antialiasing. Where user space is not whole device pixels (a scaled or fractionally
  // moved surface) the path is filled as usual.
  static void fill(cairo_t* cr, int x, int y, int width, int height, double radius, Color color);
};

}  // namespace moravin
