/*
 * Maps colour names to ARGB values through one constant table and converts colours to and from
 * their stored text. getColor takes mode and theme colour from ThemeService and hands them to
 * resolve, which finds the row with lookUp and picks an entry by the row's length. Both text
 * readers go through parse and both writers end in color2String; the background pair swaps red and
 * blue after reading and before writing. The table and the name list are built on first use and
 * not changed afterwards, so pointers and views into them stay valid.
 */
#include "res/theme/zq_colors.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "res/theme/theme_service.h"

namespace moravin {
namespace {

// The number of entries decides how a row reacts to the theme: resolve switches on it, so a row of
// any length other than 2 or 9 shows its first entry in both modes, and an empty row would be read
// out of bounds.
struct NamedColor {
  std::string_view name;
  std::vector<std::uint32_t> entries;  // 1, 2 or 9 ARGB values
};

// Nine entries: default light, default dark, then the theme colours pink..winter (the
// stored theme colour value is the index). Two entries: light, dark. One: both modes.
const std::vector<NamedColor>& table() {
  static const std::vector<NamedColor> kTable{
      {"primary", {0xFF14B6F6, 0xFF00AFF5, 0xFFF4A7D3, 0xFFD8B38C, 0xFF914FC4, 0xFFC5DE47, 0xFFFF8D01, 0xFFF3CA3A, 0xFF7BC5FF}},
      {"primaryBegin", {0xFF0CB3F5, 0xFF0CB3F5, 0xFFF4A7D3, 0xFFD8B38C, 0xFF914FC4, 0xFFC5DE47, 0xFFFF8D01, 0xFFF3CA3A, 0xFF7BC5FF}},
      {"primaryEnd", {0xFF0CB3F5, 0xFF0CB3F5, 0xFFF4A7D3, 0xFFD8B38C, 0xFF914FC4, 0xFFC5DE47, 0xFFFF8D01, 0xFFF3CA3A, 0xFF7BC5FF}},
      {"primaryNoTheme", {0xFF14B6F6, 0xFF00AFF5}},
      {"primaryNoThemeBegin", {0xFF0CB3F5, 0xFF0CB3F5}},
      {"primaryNoThemeEnd", {0xFF0CB3F5, 0xFF0CB3F5}},
      {"primaryMineEnd", {0xFFFAFAFA, 0xFF000000}},
      {"accent", {0xFFFEFEFE, 0xFF101010}},
      {"appBar", {0xFFFEFEFE, 0xFF101010}},
      {"iconBorder", {0xFF000000, 0xFFA7A7A7}},
      {"iconBorderGray", {0xFFB0B0B0, 0xFFA7A7A7}},
      {"scaffoldBg", {0xFFFFFFFF, 0xFF101010}},
      {"bodyBg", {0xFFFAFAFA, 0xFF000000}},
      {"dialogBg", {0xFFFFFFFF, 0xFF101010}},
      {"cardBg", {0xFFFFFFFF, 0xFF242424}},
      {"menuBg", {0xFFFFFFFF, 0xFF424242}},
      {"divider", {0xFFF1F1F1, 0xFF1C1C1C}},
      {"disable", {0xFF8797AB, 0xFF707070}},
      {"disableButton", {0xFF5ACDFD, 0xFF5ACDFD}},
      {"gridLine", {0xFFECEAEA, 0xFF364D48}},
      {"toastBg", {0xFFFFFFFF, 0xFF151E1E}},
      {"toastError", {0xFFF46363, 0xFFF46363}},
      {"toastSuccess", {0xFF2FD388, 0xFF2FD388}},
      {"toastWarn", {0xFFFF9138, 0xFFFF9138}},
      {"titleText", {0xFF3D3D3C, 0xFFFFFFFF}},
      {"subtitleText", {0xFFB0B0B0, 0xFFBAB9B9}},
      {"bodyText", {0xFF1B1B1B, 0xFFD1D1D1}},
      {"hintText", {0xFF949EA9, 0xFF696969}},
      {"textBorder", {0xFFD6DCE4, 0xFF677587}},
      {"textFill", {0xFFFFFFFF, 0xFF181818}},
      {"textFill2", {0xFFF7F7F7, 0xFF181818}},
      {"textPowerful", {0xFF3D3D3C, 0xFFC7C7C7}},
      {"textMiddle", {0xFF5B5B5B, 0xFFA8A8A8}},
      {"textWeak", {0xFFB0B0B0, 0xFF5C5C5C}},
      {"textCalendar", {0xFF000000, 0xFFC7C7C7}},
      {"textLunar", {0xFFB0B0B0, 0xFF5C5C5C}},
      {"loadingBg", {0xCD4C4C4C, 0xFF404040}},
      {"progressIndicator", {0xFFFFFFFF, 0xFFFFFFFF}},
      {"normalShadow", {0x10001132, 0xFF101010}},
      {"menuShadow", {0xA0EEEEEE, 0xA0121212}},
      {"textFieldShadow", {0x40E3F3FF, 0x40151E1E}},
      {"cellFestivalText", {0xFFFFBC00, 0xFFFFBC00}},
      {"cellSolarTermsText", {0xFF03C833, 0xFF03C833}},
      {"cdbgCustom", {0xFFF1FBFF, 0xFF354247}},
      {"cdbgBirthday", {0xFFFFFAEB, 0xFF4B442D}},
      {"cdbgMemorial", {0xFFFFF2F7, 0xFF473339}},
      {"cdbgFestival", {0xFFFFF7F7, 0xFF4E3131}},
      {"cdbgExam", {0xFFF3F7FF, 0xFF2D333F}},
      {"cdtextCustom", {0xFF0FA2DC, 0xFF0FA2DC}},
      {"cdtextBirthday", {0xFFF4A136, 0xFFF4A136}},
      {"cdtextMemorial", {0xFFDF5399, 0xFFDF5399}},
      {"cdtextFestival", {0xFFF2554E, 0xFFF2554E}},
      {"cdtextExam", {0xFF1C5AD1, 0xFF1C5AD1}},
      {"arrowRight", {0xA07C7C7C, 0xFF7C7C7C}},
      {"editFunctionBorder", {0xFFFFFFFF, 0xFFDADADA}},
      {"gray_100", {0xFFF4F5FB}},
      {"gray_200", {0xFFD6DCE4}},
      {"gray_350", {0xFFB2B9CD}},
      {"gray_400", {0xFF8797AB}},
      {"gray_800", {0xFF333A50}},
  };
  return kTable;
}

// A linear scan with exact, case-sensitive comparison; were a name listed twice, the first row
// would win. The result points into the table and is null for an unknown name.
const NamedColor* lookUp(std::string_view name) {
  for (const NamedColor& c : table()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Held in a signed 64-bit type so that parse can compare it with negative values and add it
// without wrapping.
constexpr std::int64_t kOpaque = 0xFF000000;
constexpr std::size_t kMaxDigits = 15;  // keeps the value in 63 bits; longer is unreadable

}  // namespace

Color ZQColors::getColor(std::string_view name) {
  const ThemeService& theme = ThemeService::getInstance();
  return resolve(name, theme.isDarkMode(), theme.themeColor());
}

Color ZQColors::resolve(std::string_view name, bool dark, int themeColor) {
  const NamedColor* c = lookUp(name);
  // kUnknown has the same value as the light default of "primary", so the result does not reveal a
  // misspelt name; contains does.
  if (c == nullptr) return kUnknown;
  switch (c->entries.size()) {
    case 9:
      // A stored colour outside 2..8 shows the default colour rather than reading past the
      // table.
      if (themeColor >= 2 && themeColor <= 8) return Color(c->entries[static_cast<std::size_t>(themeColor)]);
      // Index 1 is the dark default, not theme colour 1, so colour 1 must not be used as an index.
      // For "primary", colour 1 gives FF14B6F6 in light and FF00AFF5 in dark, while colour 4 gives
      // FF914FC4 in both modes.
      return Color(c->entries[dark ? 1 : 0]);
    case 2:
      return Color(c->entries[dark ? 1 : 0]);
    default:
      return Color(c->entries[0]);
  }
}

bool ZQColors::contains(std::string_view name) { return lookUp(name) != nullptr; }

// The list is collected once from the table; the span refers to the static vector, so callers may
// keep it.
std::span<const std::string_view> ZQColors::names() {
  static const std::vector<std::string_view> kNames = [] {
    std::vector<std::string_view> out;
    for (const NamedColor& c : table()) out.push_back(c.name);
    return out;
  }();
  return kNames;
}

Color ZQColors::parse(std::string_view text, bool allowHexPrefix) {
  // Only a text that is empty from the start gives transparent black. A lone "#" becomes empty
  // further down, counts as unreadable and ends as FF000000.
  if (text.empty()) return Color(0);
  // The prefixes are removed in this order, so "#0x112233" is accepted where "0x" is allowed. The
  // match is lower case only: the X of "0X112233" is no hexadecimal digit and makes the text
  // unreadable.
  if (text.front() == '#') text.remove_prefix(1);
  if (allowHexPrefix && text.starts_with("0x")) text.remove_prefix(2);

  // An optional sign, then hexadecimal digits only; anything else reads as 0.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  // The length is measured after prefix and sign are gone, and leading zeros count towards it.
  bool readable = !text.empty() && text.size() <= kMaxDigits;
  for (const char ch : text) {
    if (!readable) break;
    // The character functions of the C library are undefined for negative values other than EOF,
    // which a plain char above 7F can be; hence the unsigned copy.
    const unsigned char u = static_cast<unsigned char>(ch);
    if (!std::isxdigit(u)) {
      readable = false;
      break;
    }
    value = value * 16 + (std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
    ++digits;
  }
  // Clearing the digit count as well as the value matters: with more than six digits still
  // counted, the zero would keep alpha 0 and come out transparent instead of opaque black.
  if (!readable) {
    value = 0;
    digits = 0;
  }
  if (negative) value = -value;

  // Up to six digits are an opaque colour. Seven or eight digits carry their own alpha and
  // keep it (adding FF000000 to them, as older versions did, turned alpha 80 into 7F).
  if (value < kOpaque && !(digits > 6 && value >= 0)) value += kOpaque;
  // Only the low 32 bits are kept. "112233" becomes FF112233, "80112233" stays as it is,
  // "1FF112233" loses its ninth digit and gives FF112233, and "-1" gives FEFFFFFF.
  return Color(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu));
}

Color ZQColors::string2Color(std::string_view text) { return parse(text, true); }

std::string ZQColors::color2String(std::optional<Color> color) {
  if (!color) return {};
  // The first two characters of the hex text are the alpha, so a translucent colour does not
  // survive a round trip through this text.
  return color->toHex().substr(2);
}

Color ZQColors::string2BgColor(std::string_view text) {
  return swapRedBlue(parse(text, false));
}

std::string ZQColors::bgColor2String(std::optional<Color> color) {
  if (!color) return {};
  return color2String(swapRedBlue(*color));
}

}  // namespace moravin
