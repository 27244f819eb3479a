// The named text styles of the screens. Each getter builds its style anew from the named
// colours of the current theme, so a style taken after a theme switch has the new colour
// and one taken before keeps the old. UI thread for the getters; build() is pure.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "res/theme/text_style.h"
#include "res/theme/theme_state.h"

namespace moravin {

class ZQTextStyles final {
 public:
  // How one style is made: a named colour (or a fixed colour when `colorName` is empty).
  struct StyleDef {
    std::string_view name;
    std::string_view colorName;
    Color fixedColor;
    double size;
    std::optional<double> height;
    int weight = 500;
    std::optional<double> letterSpacing;
  };

  ZQTextStyles() = delete;

  // The definition of every named style, in the order the theme's style sheet lists
  // them (one CSS class each).
  [[nodiscard]] static std::span<const StyleDef> styleDefs();
  // The style named `name` for a theme; nothing for an unknown name.
  [[nodiscard]] static std::optional<TextStyle> build(std::string_view name, const ThemeState& theme);
  // The same for the current theme.
  [[nodiscard]] static std::optional<TextStyle> byName(std::string_view name);

  [[nodiscard]] static TextStyle textCell12();
  [[nodiscard]] static TextStyle textNormalSmall_Powerful112();
  [[nodiscard]] static TextStyle textNormalMid_Powerful14();
  [[nodiscard]] static TextStyle textImportantNormal_Powerful16();
  [[nodiscard]] static TextStyle textLeadNormal_Powerful18();
  [[nodiscard]] static TextStyle textLeadBig22();
  [[nodiscard]] static TextStyle textNormalSmall_Mid12();
  [[nodiscard]] static TextStyle textNormalMid_Mid14();
  [[nodiscard]] static TextStyle textNormalSmall_Weak12();
  [[nodiscard]] static TextStyle textNormalMid_Weak14();
  [[nodiscard]] static TextStyle textSubtitle12();
  [[nodiscard]] static TextStyle textSubtitle14();
  [[nodiscard]] static TextStyle textTitle16();
  [[nodiscard]] static TextStyle textTitle18();
  [[nodiscard]] static TextStyle textBody16();
  [[nodiscard]] static TextStyle textHint14();
  [[nodiscard]] static TextStyle textMain14();
  [[nodiscard]] static TextStyle textMainNoTheme14();
  [[nodiscard]] static TextStyle textBlue16();
  [[nodiscard]] static TextStyle textImportantNormal_White16();
  [[nodiscard]] static TextStyle textLeadNormal_White18();
  [[nodiscard]] static TextStyle textWhite18();
  [[nodiscard]] static TextStyle textAgreementSubTitle14();
  [[nodiscard]] static TextStyle textAgreementSubContent13();

 private:
  [[nodiscard]] static TextStyle get(std::string_view name);
};

}  // namespace moravin
