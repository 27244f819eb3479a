/*
 * Builds text field borders from a small table of named styles. The getters go through current(),
 * which passes the live theme state to forState(); that finds the style, resolves its colour for
 * the theme and applies the alpha. Borders are plain values, so one kept across a theme change
 * retains its old colours and must be fetched again.
 */
#include "res/theme/border_styles.h"

#include <array>

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {
namespace {

struct StyleDef {
  std::string_view name;
  double radius;
  std::string_view colorName;
  std::optional<int> alpha;  // replaces the colour's alpha (of 255)
};

// The alpha of the fill styles is out of 255: 30 is about 12 % opaque, 60 about 24 %.
constexpr std::array<StyleDef, 7> kSpecs{{
    {"outlineInputGray", 48, "textBorder", std::nullopt},
    {"outlineInputPrimary", 48, "primary", std::nullopt},
    {"outlineInputFill", 48, "primary", 30},
    {"outlineInputPrimaryNoTheme", 48, "primaryNoTheme", std::nullopt},
    {"outlineInputFillNoTheme", 48, "primaryNoTheme", 60},
    {"searchInputGray", 18, "textBorder", std::nullopt},
    {"searchInputPrimary", 18, "primary", std::nullopt},
}};

InputBorder current(std::string_view name) {
  // A name missing from the table gives a default border with radius 0 rather than an error, so
  // the names in the getters must match kSpecs exactly.
  return BorderStyles::forState(name, ThemeService::getInstance().state()).value_or(InputBorder{});
}

}  // namespace

std::optional<InputBorder> BorderStyles::forState(std::string_view name, const ThemeState& theme) {
  for (const StyleDef& s : kSpecs) {
    if (s.name != name) continue;
    Color side = ZQColors::resolve(s.colorName, theme.dark, theme.themeColor);
    // Styles without an alpha keep the one that came with the resolved colour.
    if (s.alpha) side = side.withAlpha(*s.alpha);
    return InputBorder{s.radius, side, 1};
  }
  return std::nullopt;
}

InputBorder BorderStyles::outlineInputGray() { return current("outlineInputGray"); }
InputBorder BorderStyles::outlineInputPrimary() { return current("outlineInputPrimary"); }
InputBorder BorderStyles::outlineInputFill() { return current("outlineInputFill"); }
InputBorder BorderStyles::outlineInputPrimaryNoTheme() { return current("outlineInputPrimaryNoTheme"); }
InputBorder BorderStyles::outlineInputFillNoTheme() { return current("outlineInputFillNoTheme"); }
InputBorder BorderStyles::searchInputGray() { return current("searchInputGray"); }
InputBorder BorderStyles::searchInputPrimary() { return current("searchInputPrimary"); }

}  // namespace moravin
