// The largest font size at which a one-line text fits a width, for labels that shrink
// their text before they ellipsise it. UI thread.
#pragma once

#include <pangomm/fontdescription.h>

#include <string>

namespace moravin {

class TextFit final {
 public:
  TextFit() = delete;

  // From `maxSize` down to `minSize` (points, in the application's family at `weight`):
  // the first size whose text is at most `width` pixels wide; `minSize` when none is.
  [[nodiscard]] static int fontSize(const std::string& text, double width, int maxSize, int minSize,
                                    Pango::Weight weight);
};

}  // namespace moravin
