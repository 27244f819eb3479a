#include "components/button/fitted_text.h"

#include <cmath>

namespace moravin {

FittedText FittedText::fit(double styleSize, double availableWidth, const std::function<double(double)>& measure,
                           double minSize) {
  if (!std::isfinite(availableWidth) || measure(styleSize) <= availableWidth) return {styleSize, false};
  if (styleSize <= minSize) return {styleSize, true};
  // Whole sizes from the floor up to below the style's size; the width grows with the size, so the
  // largest fitting one is found by halving [lo, hi].
  int lo = static_cast<int>(minSize);
  int hi = static_cast<int>(std::ceil(styleSize)) - 1;
  if (measure(lo) > availableWidth) return {minSize, true};
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (measure(mid) <= availableWidth) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return {static_cast<double>(lo), false};
}

}  // namespace moravin
