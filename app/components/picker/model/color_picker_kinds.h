// The palette and slider kinds of the colour picker as pure mappings: where a kind draws
// its marker or thumb for a colour, what colour a pointer position gives, which slider
// goes with which palette, and the numbers the label shows. The picker itself uses the
// saturation/value palette with the hue slider. Stateless.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "components/picker/model/hsv_color.h"

namespace moravin {

enum class PaletteType {
  hsvWithHue,
  hsvWithValue,
  hsvWithSaturation,
  hslWithHue,
  hslWithLightness,
  hslWithSaturation,
  rgbWithRed,
  rgbWithGreen,
  rgbWithBlue,
  hueWheel,
};

enum class TrackType { hue, saturation, saturationForHSL, value, lightness, red, green, blue, alpha };

enum class ColorLabelType { rgb, hsv, hsl };

struct PalettePoint {
  double x = 0;
  double y = 0;
};

class ColorPickerKinds final {
 public:
  ColorPickerKinds() = delete;
  // Inset of the slider's track at either end: pointers there are dead ends.
  static constexpr double kTrackInset = 15;

  [[nodiscard]] static TrackType sliderByPaletteType(PaletteType kind);
  // The marker's centre on a W x H palette.
  [[nodiscard]] static PalettePoint markerCentre(PaletteType kind, const HSVColor& color, double width,
                                                 double height);
  // Fractions of a pointer at local (x, y), clamped to the palette: fx 0 at the left, fy
  // 1 at the top.
  [[nodiscard]] static PalettePoint pointerFractions(double x, double y, double width, double height);
  // The colour a pointer at fractions (fx, fy) gives; nothing for the hue wheel, whose
  // pointer mapping the picker never uses.
  [[nodiscard]] static std::optional<HSVColor> pointerColor(PaletteType kind, const HSVColor& color, double fx,
                                                            double fy);

  // The track position 0..1 of a colour.
  [[nodiscard]] static double trackPosition(TrackType kind, const HSVColor& color);
  // d of a pointer at local x on a slider W wide: 0 over the first 15 px, 1 over the last.
  [[nodiscard]] static double sliderFraction(double x, double width);
  // The thumb's left edge for position p on a slider W wide.
  [[nodiscard]] static double thumbOffset(double p, double width);
  // The colour the slider gives at d; the hue track ends at 359, never 360.
  [[nodiscard]] static HSVColor trackColor(TrackType kind, const HSVColor& color, double d);

  // The letters of a label kind (alpha last, never shown) and its name ("RGB").
  [[nodiscard]] static std::array<const char*, 4> labelLetters(ColorLabelType kind);
  [[nodiscard]] static const char* labelName(ColorLabelType kind);
  // The three shown numbers: "255"; or "0°", "100%", "100%".
  [[nodiscard]] static std::array<std::string, 3> colorValue(ColorLabelType kind, const HSVColor& color);
};

}  // namespace moravin
