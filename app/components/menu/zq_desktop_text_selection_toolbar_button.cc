/*
 * Builds one menu row: a label inside a menu item, both styled by one CSS provider made from the
 * scale factor, the dark-mode flag and a shared font style. Colours and sizes are worked out at
 * construction, so a row keeps the look of the theme it was made under.
 */
#include "components/menu/zq_desktop_text_selection_toolbar_button.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "init/constants.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

// Made once: the rows' label style.
const TextStyle& toolbarButtonFontStyle() {
  // The family is read on the first call and then kept; the text scale is applied per row instead.
  static const TextStyle style = [] {
    TextStyle s;
    s.fontFamily = ZQTextStyles::textBody16().fontFamily;
    s.fontSize = 14;
    s.fontWeight = 400;
    s.letterSpacing = -0.15;
    return s;
  }();
  return style;
}

}  // namespace

ZQDesktopTextSelectionToolbarButton::ZQDesktopTextSelectionToolbarButton(std::function<void()> action,
                                                                         const std::string& text) {
  const double s = scaleFactor;
  const TextStyle& font = toolbarButtonFontStyle();
  const std::string foreground = ThemeService::getInstance().isDarkMode() ? "#FFFFFF" : "rgba(0,0,0,0.87)";
  auto css = Gtk::CssProvider::create();
  // Doubled braces are fmt's escape for literal ones. The hover fill reuses {4}, the text colour,
  // at 8 %.
  css->load_from_data(fmt::format(
      "menuitem {{ min-height: {0}px; min-width: {1}px; padding: 0 {2}px {3}px {2}px; border-radius: 0;"
      " outline: none; color: {4}; }}\n"
      "menuitem:hover {{ background-color: alpha({4}, 0.08); }}\n"
      "label {{ font-family: \"{5}\"; font-size: {6}px; font-weight: {7}; letter-spacing: {8}px; color: {4}; }}\n",
      36 * s, 48 * s, 20 * s, 3 * s, foreground, font.fontFamily, font.fontSize * ThemeCss::textScale(),
      font.fontWeight, *font.letterSpacing));
  // A provider added to one style context does not reach child widgets, so the label needs it as
  // well.
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  label_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  label_.set_text(text);
  label_.set_xalign(0);
  label_.set_halign(Gtk::ALIGN_START);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  // This caps the natural width; without it the menu would widen with the text instead of
  // ellipsising.
  label_.set_max_width_chars(40);
  add(label_);
  signal_activate().connect([action = std::move(action)] {
    // Calling an empty std::function throws, so an entry without an action does nothing.
    if (action) action();
  });
}

}  // namespace moravin
