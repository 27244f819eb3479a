#include "res/theme/theme_css.h"

#include <fmt/format.h>

#include "res/theme/border_styles.h"
#include "res/theme/box_shadows.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_system_ui_overlay_styles.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {
namespace {

std::string px(double v) { return fmt::format("{:g}px", v); }

double gTextScale = 1.0;

}  // namespace

void ThemeCss::setTextScale(double scale) { gTextScale = scale > 0 ? scale : 1.0; }
double ThemeCss::textScale() { return gTextScale; }

std::string ThemeCss::build(const ThemeState& theme) {
  std::string css;
  css += fmt::format("/* Moravin theme: {} variant, theme colour {} */\n", theme.dark ? "dark" : "light",
                     theme.themeColor);
  for (const std::string_view name : ZQColors::names()) {
    css += fmt::format("@define-color {} {};\n", name, ZQColors::resolve(name, theme.dark, theme.themeColor).toCss());
  }

  // The window: page background, optionally tinted with the theme colour, and body text.
  const Color scaffold = ZQColors::resolve("scaffoldBg", theme.dark, theme.themeColor);
  const Color windowBg = ZQSystemUiOverlayStyles::forState(theme).navigationBarColor;
  css += fmt::format(
      "window.moravin, .moravin-page {{ background-color: {}; color: @bodyText; font-family: \"{}\"; }}\n",
      theme.solid ? windowBg.toCss() : scaffold.toCss(), ThemeService::kFontFamily);
  // Text fields are filled with "textFill" in both variants (the toolkit's white field
  // would glare in the dark one).
  css += "window.moravin entry { background-color: @textFill; color: @bodyText; caret-color: @primary; }\n";
  // Every control that takes the keyboard shows the same ring (the desktop theme's own is
  // a faint dashed line); a control with rounded corners or an edge that would cut the
  // ring off sets its own corner radius and place on top of this.
  css += fmt::format("@define-color focusRing {};\n", FocusRingStyle::colour(theme).toCss());
  css += FocusRingStyle::namedCss("*");
  // A switch shows the focus on its round knob.
  css += FocusRingStyle::namedCss("switch slider", 1000);
  css += ".moravin-card { background-color: @cardBg; border-radius: 10px; }\n";
  css += ".moravin-dialog { background-color: @dialogBg; border-radius: 10px; }\n";
  css += ".moravin-menu { background-color: @menuBg; }\n";
  css += ".moravin-divider { background-color: @divider; min-height: 1px; min-width: 1px; }\n";
  css += fmt::format(".toast {{ color: #FFFFFF; border-radius: 8px; font-size: {}; }}\n", px(15 * gTextScale));
  css += ".toast.error { background-color: @toastError; }\n";
  css += ".toast.warning { background-color: @toastWarn; }\n";
  css += ".toast.success { background-color: @toastSuccess; }\n";

  for (const ZQTextStyles::StyleDef& def : ZQTextStyles::styleDefs()) {
    const auto style = ZQTextStyles::build(def.name, theme);
    if (!style) continue;
    css += fmt::format(".{} {{ color: {}; font-family: \"{}\"; font-size: {}; font-weight: {};", def.name,
                       style->color.toCss(), style->fontFamily, px(style->fontSize * gTextScale), style->fontWeight);
    if (style->letterSpacing) css += fmt::format(" letter-spacing: {};", px(*style->letterSpacing));
    css += " }\n";
  }

  for (const char* name : {"outlineInputGray", "outlineInputPrimary", "outlineInputFill", "outlineInputPrimaryNoTheme",
                           "outlineInputFillNoTheme", "searchInputGray", "searchInputPrimary"}) {
    if (const auto border = BorderStyles::forState(name, theme)) {
      css += fmt::format(".{} {{ border: {} solid {}; border-radius: {}; }}\n", name, px(border->sideWidth),
                         border->sideColor.toCss(), px(border->radius));
    }
  }

  for (const BoxShadow& s : BoxShadows::normalBoxShadow(theme)) {
    css += fmt::format(".normalBoxShadow {{ box-shadow: {} {} {} {};", px(s.offsetX), px(s.offsetY), px(s.blurRadius),
                       s.color.toCss());
    css += " }\n";
  }
  for (const BoxShadow& s : BoxShadows::whiteBoxShadow()) {
    css += fmt::format(".whiteBoxShadow {{ box-shadow: {} {} {} {}; }}\n", px(s.offsetX), px(s.offsetY),
                       px(s.blurRadius), s.color.toCss());
  }
  return css;
}

}  // namespace moravin
