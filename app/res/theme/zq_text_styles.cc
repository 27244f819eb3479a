/*
 * Builds text styles from a constant table of definitions. Each named getter passes its own name
 * through get and byName to build, which finds the row and resolves its colour for the given
 * theme. Only byName reads ThemeService; build works from its arguments and the constant tables,
 * and no finished style is cached.
 */
#include "res/theme/zq_text_styles.h"

#include <array>

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {
namespace {

// Fills the fixed colour of rows that name a colour, where build ignores it. A row with neither a
// colour name nor a real fixed colour would give transparent text.
constexpr Color kNone{0};
constexpr Color kWhite{0xFFFFFFFF};
constexpr Color kStandardBlue{0xFF2196F3};

// Rows that stop early take the defaults of StyleDef: weight 500 and no letter spacing. The array
// size is explicit, so adding a row means raising 24 too. The order is visible to callers through
// styleDefs.
const std::array<ZQTextStyles::StyleDef, 24> kTextStyleDefs{{
    {"textCell12", "textPowerful", kNone, 12, 1.2, 500, 0.0},
    {"textNormalSmall_Powerful112", "textPowerful", kNone, 12, 1.0},
    {"textNormalMid_Powerful14", "textPowerful", kNone, 14, 1.0},
    {"textImportantNormal_Powerful16", "textPowerful", kNone, 16, 1.0},
    {"textLeadNormal_Powerful18", "textPowerful", kNone, 18, 1.0},
    {"textLeadBig22", "textPowerful", kNone, 22, 1.0},
    {"textNormalSmall_Mid12", "textMiddle", kNone, 12, 1.0},
    {"textNormalMid_Mid14", "textMiddle", kNone, 14, 1.0},
    {"textNormalSmall_Weak12", "textWeak", kNone, 12, 1.0},
    {"textNormalMid_Weak14", "textWeak", kNone, 14, 1.0},
    {"textSubtitle12", "subtitleText", kNone, 12, 1.0},
    {"textSubtitle14", "subtitleText", kNone, 14, 1.0},
    {"textTitle16", "titleText", kNone, 16, 1.0},
    {"textTitle18", "titleText", kNone, 18, 1.0},
    {"textBody16", "bodyText", kNone, 16, 1.0},
    {"textHint14", "hintText", kNone, 14, std::nullopt},
    {"textMain14", "primary", kNone, 14, 1.0},
    {"textMainNoTheme14", "primaryNoTheme", kNone, 14, 1.0},
    {"textBlue16", "", kStandardBlue, 16, 1.0},
    {"textImportantNormal_White16", "", kWhite, 16, 1.0},
    {"textLeadNormal_White18", "", kWhite, 18, 1.0},
    {"textWhite18", "", kWhite, 18, std::nullopt},
    {"textAgreementSubTitle14", "textPowerful", kNone, 14, 1.5, 600},
    {"textAgreementSubContent13", "textMiddle", kNone, 13, 1.5},
}};

}  // namespace

std::span<const ZQTextStyles::StyleDef> ZQTextStyles::styleDefs() { return kTextStyleDefs; }

// Names are compared exactly, and the first matching row is used.
std::optional<TextStyle> ZQTextStyles::build(std::string_view name, const ThemeState& theme) {
  for (const StyleDef& s : kTextStyleDefs) {
    if (s.name != name) continue;
    TextStyle style;
    style.fontFamily = ThemeService::kFontFamily;
    // The colour is fixed at this moment: "textTitle16" gets FF3D3D3C in light and FFFFFFFF in
    // dark. "textMain14" also follows the theme colour, because "primary" has nine entries, while
    // "textMainNoTheme14" follows only the mode. A colour name missing from the colour table gives
    // ZQColors::kUnknown, not an error.
    style.color = s.colorName.empty() ? s.fixedColor : ZQColors::resolve(s.colorName, theme.dark, theme.themeColor);
    style.fontSize = s.size;
    // May be unset, as for "textHint14" and "textWhite18"; the absence is passed on rather than
    // replaced by a number.
    style.height = s.height;
    style.fontWeight = s.weight;
    style.letterSpacing = s.letterSpacing;
    return style;
  }
  return std::nullopt;
}

std::optional<TextStyle> ZQTextStyles::byName(std::string_view name) {
  // Takes one snapshot of the theme, so mode and theme colour come from the same call.
  return build(name, ThemeService::getInstance().state());
}

// An unknown name silently gives a default-constructed TextStyle. Code that must notice a missing
// style should call byName and test the result.
TextStyle ZQTextStyles::get(std::string_view name) { return byName(name).value_or(TextStyle{}); }

// The getters repeat the row names as plain strings which the compiler does not check against the
// table, so renaming a row means changing its getter as well.
TextStyle ZQTextStyles::textCell12() { return get("textCell12"); }
TextStyle ZQTextStyles::textNormalSmall_Powerful112() { return get("textNormalSmall_Powerful112"); }
TextStyle ZQTextStyles::textNormalMid_Powerful14() { return get("textNormalMid_Powerful14"); }
TextStyle ZQTextStyles::textImportantNormal_Powerful16() { return get("textImportantNormal_Powerful16"); }
TextStyle ZQTextStyles::textLeadNormal_Powerful18() { return get("textLeadNormal_Powerful18"); }
TextStyle ZQTextStyles::textLeadBig22() { return get("textLeadBig22"); }
TextStyle ZQTextStyles::textNormalSmall_Mid12() { return get("textNormalSmall_Mid12"); }
TextStyle ZQTextStyles::textNormalMid_Mid14() { return get("textNormalMid_Mid14"); }
TextStyle ZQTextStyles::textNormalSmall_Weak12() { return get("textNormalSmall_Weak12"); }
TextStyle ZQTextStyles::textNormalMid_Weak14() { return get("textNormalMid_Weak14"); }
TextStyle ZQTextStyles::textSubtitle12() { return get("textSubtitle12"); }
TextStyle ZQTextStyles::textSubtitle14() { return get("textSubtitle14"); }
TextStyle ZQTextStyles::textTitle16() { return get("textTitle16"); }
TextStyle ZQTextStyles::textTitle18() { return get("textTitle18"); }
TextStyle ZQTextStyles::textBody16() { return get("textBody16"); }
TextStyle ZQTextStyles::textHint14() { return get("textHint14"); }
TextStyle ZQTextStyles::textMain14() { return get("textMain14"); }
TextStyle ZQTextStyles::textMainNoTheme14() { return get("textMainNoTheme14"); }
TextStyle ZQTextStyles::textBlue16() { return get("textBlue16"); }
TextStyle ZQTextStyles::textImportantNormal_White16() { return get("textImportantNormal_White16"); }
TextStyle ZQTextStyles::textLeadNormal_White18() { return get("textLeadNormal_White18"); }
TextStyle ZQTextStyles::textWhite18() { return get("textWhite18"); }
TextStyle ZQTextStyles::textAgreementSubTitle14() { return get("textAgreementSubTitle14"); }
TextStyle ZQTextStyles::textAgreementSubContent13() { return get("textAgreementSubContent13"); }

}  // namespace moravin
