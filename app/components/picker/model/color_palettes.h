// The fixed colours of the palette dialogs (text colours, multi-dialog colours, note
// background/text pairs), how a palette is laid out with its default and custom entries,
// the panel colour and the colour of a swatch's check mark. Stateless.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "utils/color.h"

namespace moravin {

class ColorPalettes final {
 public:
  ColorPalettes() = delete;
  enum class Entry { defaultEntry, custom, fixed };
  static constexpr Color kCustom{0x00000000};  // the custom entry is drawn transparent

  // Text colours of the event/settings palette (22).
  [[nodiscard]] static std::span<const Color> textColors();
  // Colours of both palettes of the multi dialog (22); the first 14 are the note text
  // colours.
  [[nodiscard]] static std::span<const Color> multiColors();
  [[nodiscard]] static std::span<const Color> noteTextColors();
  // Note background to text pairs (14).
  [[nodiscard]] static std::span<const std::pair<Color, Color>> notePairs();

  // A palette: the default entry (drawn in `defaultColor`), the custom entry, then
  // `fixed`.
  [[nodiscard]] static std::vector<Color> palette(Color defaultColor, std::span<const Color> fixed);
  // Which entry a tapped colour is: the default entry's colour, transparent, or fixed.
  [[nodiscard]] static Entry entryOf(Color entry, Color defaultColor);
  // Entries 2i and 2i + 1 of a palette stand in column i.
  [[nodiscard]] static int columnCount(std::size_t entries) { return static_cast<int>((entries + 1) / 2); }

  // The panel behind the swatches: a fixed blue for the default theme's primary colours,
  // otherwise primary at half opacity over `gray200`.
  [[nodiscard]] static Color panelColor(Color primary, Color gray200);
  // A black check on light swatches (WCAG relative luminance above 0.5), else white.
  [[nodiscard]] static Color checkColor(Color swatch);
  // The text colour of a note background of the pairs, if it is one.
  [[nodiscard]] static std::optional<Color> noteTextFor(Color background);
};

}  // namespace moravin
