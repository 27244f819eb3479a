// The shadows a button paints from its cached masks: where they reach, and that the blurred
// edge fades out within that reach at device scale 1 and 2.
#include "components/button/shadow_painter.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

// The alpha at logical (x, y) of a surface drawn at `scale`.
int alphaAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, double x, double y, int scale) {
  s->flush();
  const unsigned char* p = s->get_data() + static_cast<int>(y * scale) * s->get_stride() + static_cast<int>(x * scale) * 4;
  return p[3];
}

TEST(ShadowPainter, ReachFollowsOffsetBlurAndSpread) {
  const auto r = ShadowPainter::reach({{Color(0xFF000000), 0, 7.5, 15, 0}, {Color(0xFF000000), -4, 0, 2, 1}});
  EXPECT_DOUBLE_EQ(r.left, 15);   // the first's blur beats the second's 2 + 1 + 4
  EXPECT_DOUBLE_EQ(r.top, 7.5);   // 15 - 7.5 of the first
  EXPECT_DOUBLE_EQ(r.right, 15);  // the first's blur
  EXPECT_DOUBLE_EQ(r.bottom, 22.5);
  EXPECT_DOUBLE_EQ(ShadowPainter::reach({}).bottom, 0);
}

TEST(ShadowPainter, BlurredEdgeFadesOutsideTheBox) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // A 60 x 20 box at (40, 40) in a 140 x 100 surface, one shadow blurred by 10.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 140 * scale, 100 * scale);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    cr->translate(40, 40);
    ShadowPainter painter;
    const std::vector<BoxShadow> shadow{{Color(0xFF000000), 0, 0, 10, 0}};
    painter.paint(cr, 60, 20, 10, shadow);
    painter.paint(cr, 60, 20, 10, shadow);  // drawn again from the kept mask: twice as dark
    EXPECT_GT(alphaAt(surface, 70, 50, scale), 200) << "solid under the box";
    const int near = alphaAt(surface, 70, 38, scale), far = alphaAt(surface, 70, 33, scale);
    EXPECT_GT(near, far) << "fading away from the edge";
    EXPECT_GT(far, 0);
    EXPECT_EQ(alphaAt(surface, 70, 28, scale), 0) << "nothing past the blur";
    EXPECT_EQ(alphaAt(surface, 5, 50, scale), 0);
  }
}

}  // namespace
}  // namespace moravin
