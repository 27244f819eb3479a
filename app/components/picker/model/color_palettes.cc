/*
 * Keeps the fixed colour tables and answers questions about them by comparing exact colour values.
 * Callers get the tables as views, and palette() copies one behind the default and custom entries;
 * entryOf() later tells from a colour alone which kind of entry it was. The other functions pick
 * colours for the panel, the check mark and the text on a note.
 */
#include "components/picker/model/color_palettes.h"

#include "components/picker/model/color_utils.h"

namespace moravin {

namespace {

constexpr std::array<Color, 22> kTextColors{
    Color{0xFF3D3D3D}, Color{0xFF784C1C}, Color{0xFF005E51}, Color{0xFF31AC9A}, Color{0xFF00317B},
    Color{0xFF319C1E}, Color{0xFF2D5592}, Color{0xFF6D2498}, Color{0xFF473700}, Color{0xFFB67563},
    Color{0xFF500D00}, Color{0xFF6170D1}, Color{0xFF6F0000}, Color{0xFFB64040}, Color{0xFF561BAF},
    Color{0xFF609FDB}, Color{0xFF67530F}, Color{0xFFAA7739}, Color{0xFF847E04}, Color{0xFFBBA652},
    Color{0xFF9F3A3A}, Color{0xFFE14141}};

// The order matters: noteTextColors() is a view of the first 14, so moving or inserting a colour
// there changes the note text colours too.
constexpr std::array<Color, 22> kMultiColors{
    Color{0xFFFF9595}, Color{0xFFF9BC0B}, Color{0xFFFBF078}, Color{0xFFCBFB91}, Color{0xFFB5CEF6},
    Color{0xFFD7B1F9}, Color{0xFFE6C9A8}, Color{0xFF282828}, Color{0xFFF12424}, Color{0xFFFF6821},
    Color{0xFFF5D107}, Color{0xFF009300}, Color{0xFF3737F4}, Color{0xFF4A0081}, Color{0xFF61D2BA},
    Color{0xFF65C444}, Color{0xFF90949D}, Color{0xFFFFD9E9}, Color{0xFFFAE3CE}, Color{0xFFCDF0EB},
    Color{0xFFD9E8FF}, Color{0xFFD4CDF0}};

// The first five backgrounds are also the last five of kMultiColors, in another order.
constexpr std::array<std::pair<Color, Color>, 14> kNotePairs{{
    {Color{0xFFFAE3CE}, Color{0xFF663101}}, {Color{0xFFCDF0EB}, Color{0xFF054037}},
    {Color{0xFFD9E8FF}, Color{0xFF2D589B}}, {Color{0xFFD4CDF0}, Color{0xFF190F40}},
    {Color{0xFFFFD9E9}, Color{0xFF952353}}, {Color{0xFFB7E4EB}, Color{0xFF002F37}},
    {Color{0xFFBFDCEB}, Color{0xFF2B7499}}, {Color{0xFFB5D2FF}, Color{0xFF07275A}},
    {Color{0xFFC2BFF1}, Color{0xFF302C6D}}, {Color{0xFFA1E19B}, Color{0xFF0B4C05}},
    {Color{0xFFDDE1B0}, Color{0xFF555A23}}, {Color{0xFFDCBDA0}, Color{0xFF925C29}},
    {Color{0xFFF6CEB5}, Color{0xFF431A01}}, {Color{0xFFF6DA7E}, Color{0xFF503F06}},
}};

}  // namespace

std::span<const Color> ColorPalettes::textColors() { return kTextColors; }
std::span<const Color> ColorPalettes::multiColors() { return kMultiColors; }
std::span<const Color> ColorPalettes::noteTextColors() { return std::span<const Color>(kMultiColors).first(14); }
std::span<const std::pair<Color, Color>> ColorPalettes::notePairs() { return kNotePairs; }

// The 22 text colours give 24 entries, which columnCount() lays out in 12 columns.
std::vector<Color> ColorPalettes::palette(Color defaultColor, std::span<const Color> fixed) {
  std::vector<Color> out{defaultColor, kCustom};
  out.insert(out.end(), fixed.begin(), fixed.end());
  return out;
}

ColorPalettes::Entry ColorPalettes::entryOf(Color entry, Color defaultColor) {
  // The default is tested first, so a fixed colour equal to it, or a transparent default, counts
  // as the default entry. Whatever matches neither test is called fixed without a look at the
  // tables.
  if (entry == defaultColor) return Entry::defaultEntry;
  if (entry == kCustom) return Entry::custom;
  return Entry::fixed;
}

Color ColorPalettes::panelColor(Color primary, Color gray200) {
  if (primary == Color{0xFF14B6F6} || primary == Color{0xFF00AFF5}) return Color{0xFFA0BBE5};
  return Color::alphaBlend(primary.withOpacity(0.5), gray200);
}

Color ColorPalettes::checkColor(Color swatch) {
  // Exactly 0.5 still gets the white check. A white swatch has luminance 1 and gets black.
  return relativeLuminance(swatch) > 0.5 ? Color{0xFF000000} : Color{0xFFFFFFFF};
}

std::optional<Color> ColorPalettes::noteTextFor(Color background) {
  // Only an exact match counts, alpha included: 0xFFFAE3CE gives 0xFF663101, while a slightly
  // different shade gives nothing and leaves the choice to the caller.
  for (const auto& [bg, text] : kNotePairs) {
    if (bg == background) return text;
  }
  return std::nullopt;
}

}  // namespace moravin
