// The font size of a one-line label that fits itself to its width: the style's size when
// the text fits; else the largest whole size from 8 up that fits, found by halving the
// range; else 8 with the text cut by an ellipsis. An unlimited width never shrinks it.
// No GTK: the text's width at a size comes from the caller's measurer.
#pragma once

#include <functional>

namespace moravin {

struct FittedText {
  static constexpr double kMinFontSize = 8;

  double fontSize = 0;
  bool ellipsize = false;
  bool operator==(const FittedText&) const = default;

  // `measure(size)` is the text's width in px at font size `size`.
  // `minSize` is the smallest size tried before the ellipsis (8 unless a caller needs
  // another floor).
  [[nodiscard]] static FittedText fit(double styleSize, double availableWidth,
                                      const std::function<double(double size)>& measure,
                                      double minSize = kMinFontSize);
};

}  // namespace moravin
