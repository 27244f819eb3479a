// Colour helpers of the colour picker, the palette dialogs and what is drawn on a chosen
// colour: which foreground reads on a colour, the HSV <-> HSL conversions and the WCAG relative luminance. Pure.
#pragma once

#include "components/picker/model/hsl_color.h"
#include "components/picker/model/hsv_color.h"
#include "utils/color.h"

namespace moravin {

// Perceived brightness round(sqrt(0.299 r² + 0.587 g² + 0.114 b²)) below 130: a white
// foreground reads better. Alpha is ignored.
[[nodiscard]] bool useWhiteForeground(Color color);
[[nodiscard]] int perceivedBrightness(Color color);
// Alpha and hue unchanged; saturation and lightness clamped to 0..1.
[[nodiscard]] HSLColor hsvToHsl(const HSVColor& hsv);
// Alpha and hue unchanged; saturation and value clamped to 0..1.
[[nodiscard]] HSVColor hslToHsv(const HSLColor& hsl);
// The sRGB relative luminance 0..1 as WCAG defines it.
[[nodiscard]] double relativeLuminance(Color color);
// `text` when it reads on the `ground` (WCAG contrast at least 3:1, the text laid over
// the ground), else near-black or white, whichever reads better: a theme's light text
// on a light colour the user chose. The ground's alpha is ignored.
[[nodiscard]] Color readableOn(Color text, Color ground);

}  // namespace moravin
