// Where the drop-down pickers' flyout opens over its button.
#include "components/picker/model/flyout_placement.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

TEST(FlyoutPlacement, Cases) {
  struct Case {
    const char* name;
    double x, y, w, areaW, areaH, windowW, scale;
    FlyoutRect expected;
  };
  // The top is y - 164, or 30 when that would lie above the area, and the height is 400, ending at
  // least 8 above the area's bottom. With y 700, 536 + 400 would pass 792, so the top becomes 392.
  // The width is the larger of 220 * scale and the button, but no wider than the window.
  const Case cases[] = {
      {"plain: 164 above the button", 100, 300, 120, 1280, 800, 1280, 1, {100, 136, 220, 400}},
      {"near the bottom: ends 8 above it", 100, 700, 120, 1280, 800, 1280, 1, {100, 392, 220, 400}},
      {"near the top: at 30, not 0", 100, 100, 120, 1280, 800, 1280, 1, {100, 30, 220, 400}},
      {"wide button: as wide as the button", 100, 300, 300, 1280, 800, 1280, 1, {100, 136, 300, 400}},
      {"scale 2: 440 wide", 100, 300, 120, 1280, 800, 1280, 2, {100, 136, 440, 400}},
      {"narrow window: as wide as the window", 0, 300, 100, 180, 800, 180, 1, {0, 136, 180, 400}},
      {"right edge: moved left", 1200, 300, 60, 1280, 800, 1280, 1, {1060, 136, 220, 400}},
      {"low window: top 0, shortened", 100, 300, 120, 1280, 350, 1280, 1, {100, 0, 220, 342}},
      {"top rule in a 420 window: shortened", 100, 100, 120, 1280, 420, 1280, 1, {100, 30, 220, 382}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When moving up isn't enough, the height gives way: in a 350 high area the top stops at 0 and
    // 342 remain, while a top already set to 30 stays there and leaves 412 - 30 = 382.
    const FlyoutRect r = FlyoutPlacement::place(c.x, c.y, c.w, c.areaW, c.areaH, c.windowW, c.scale);
    EXPECT_DOUBLE_EQ(r.left, c.expected.left);
    EXPECT_DOUBLE_EQ(r.top, c.expected.top);
    EXPECT_DOUBLE_EQ(r.width, c.expected.width);
    EXPECT_DOUBLE_EQ(r.height, c.expected.height);
    // Always inside the area, so the cancel and confirm row stays reachable.
    EXPECT_LE(r.left + r.width, std::max(c.areaW, r.width));
    EXPECT_LE(r.top + r.height, c.areaH);
  }
}

}  // namespace
}  // namespace moravin
