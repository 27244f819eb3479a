#include "components/button/fitted_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "components/button/zq_radio_box.h"

namespace moravin {
namespace {

TEST(FittedText, LargestWholeSizeThatFitsElseEightWithEllipsis) {
  // Ten characters, each 0.6 of the font size wide: 6 px per point of size.
  auto measure = [](double size) { return 6.0 * size; };
  struct Case {
    const char* name;
    double styleSize;
    double width;
    FittedText expected;
  };
  const Case cases[] = {
      {"fits at its size", 16, 96, {16, false}},
      {"one below", 16, 95.9, {15, false}},
      {"halfway", 16, 72, {12, false}},
      {"exactly eight", 16, 48, {8, false}},
      {"not even eight", 16, 47, {8, true}},
      {"unlimited width never shrinks", 16, INFINITY, {16, false}},
      {"a style below the minimum is cut, not grown", 6, 10, {6, true}},
      {"fractional style size", 14.5, 85, {14, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FittedText::fit(c.styleSize, c.width, measure), c.expected);
  }
}

TEST(FittedText, MeasuresFewSizes) {
  int calls = 0;
  auto measure = [&](double size) {
    ++calls;
    return 10.0 * size;
  };
  EXPECT_EQ(FittedText::fit(200, 1000, measure).fontSize, 100);
  EXPECT_LE(calls, 12);  // halving, not a walk down from 200
}

TEST(ZQRadioBox, PulseScaleCurve) {
  EXPECT_DOUBLE_EQ(ZQRadioBox::scaleAt(0), 0.8);
  EXPECT_DOUBLE_EQ(ZQRadioBox::scaleAt(1), 0.8);
  EXPECT_DOUBLE_EQ(ZQRadioBox::scaleAt(-1), 0.8);  // clamped: at rest
  double lowest = 1;
  double lowestAt = 0;
  for (int i = 0; i <= 200; ++i) {
    const double s = ZQRadioBox::scaleAt(i / 200.0);
    EXPECT_LE(s, 0.8 + 1e-12);
    if (s < lowest) {
      lowest = s;
      lowestAt = i / 200.0;
    }
  }
  // Between the product of the two ends (0.64) and rest.
  EXPECT_GT(lowest, 0.64);
  EXPECT_LT(lowest, 0.76);
  EXPECT_GT(lowestAt, 0.3);
  EXPECT_LT(lowestAt, 0.7);
  // The ease-in mirrors the ease-out, so the pulse is symmetric in time.
  EXPECT_NEAR(ZQRadioBox::scaleAt(0.25), ZQRadioBox::scaleAt(0.75), 1e-9);
}

}  // namespace
}  // namespace moravin
