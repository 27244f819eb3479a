// The Cairo drawing of the colour picker's parts: the saturation/value palette of one hue,
// the slider tracks, the slider's thumb and the round swatch over a checkerboard. Each
// draws into a box of the given size at the context's origin. Stateless.
#pragma once

#include <cairomm/context.h>

#include "components/picker/model/color_picker_kinds.h"
#include "components/picker/model/hsv_color.h"

namespace moravin {

class ColorPainters final {
 public:
  ColorPainters() = delete;
  // White to black from top to bottom, multiplied by white to the pure hue from left to
  // right; the marker ring in white or black, blended by luminosity.
  static void paintHsvWithHue(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                              const HSVColor& color);
  // The track's gradient from left to right, filling the box.
  static void paintTrack(const Cairo::RefPtr<Cairo::Context>& cr, TrackType kind, double width, double height,
                         const HSVColor& color);
  // A white disc of radius `height` centred on (0, 0.4 h) with a soft shadow.
  static void paintThumb(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);
  // A 10 x 10 checkerboard under a disc of the colour (only a translucent colour lets the
  // board show).
  static void paintIndicator(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                             const HSVColor& color);
};

}  // namespace moravin
