#include "components/button/fitted_text.h"

#include <cmath>

namespace moravin {

FittedText FittedText::fit(double styleSize, double availableWidth, const std::function<double(double)>& measure) {
  if (!std::isfinite(availableWidth) || measure(styleSize) <= availableWidth) return {styleSize, false};
  if (styleSize <= kMinFontSize) return {styleSize, true};
  // Whole sizes from 8 up to below the style's size; the width grows with the size, so the
  // largest fitting one is found by halving [lo, hi].
  int lo = static_cast<int>(kMinFontSize);
  int hi = static_cast<int>(std::ceil(styleSize)) - 1;
  if (measure(lo) > availableWidth) return {kMinFontSize, true};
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
