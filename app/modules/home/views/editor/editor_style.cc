/*
 * Builds one CSS text with sizes already scaled and registers it on the default screen, where it
 * styles any widget carrying a matching editor class. Widgets get those classes through addClass
 * and show the look only once install has succeeded, so rows and menus such as EditorTimeBar call
 * install first; repeated calls return at once. Icons bypass the sheet: their colour is chosen
 * when the picture is requested.
 */
#include "modules/home/views/editor/editor_style.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "init/constants.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"

namespace moravin {

void EditorStyle::addClass(Gtk::Widget& widget, const char* cls) { widget.get_style_context()->add_class(cls); }

void EditorStyle::install() {
  // Filled only after a screen was found, so a call made before a display exists leaves it empty
  // and the next call tries again.
  static Glib::RefPtr<Gtk::CssProvider> provider;
  if (provider) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  // Sizes become fixed px values when the sheet is built; a later change of scaleFactor does not
  // reach them.
  auto p = [](double v) { return fmt::format("{}px", scaledPx(v)); };
  std::string css;
  css += fmt::format(".editor-page {{ background-color: @dialogBg; border-radius: {}; }}\n", p(15));
  css += fmt::format(".editor-advance-picker {{ background-color: @menuBg; border-radius: {}; }}\n", p(10));
  // CSS lists corners clockwise from the top left, so the two zeros keep the top edge square.
  css += fmt::format(".editor-body {{ background-color: @bodyBg; border-radius: 0 0 {0} {0}; }}\n", p(15));
  css += fmt::format(".editor-card {{ background-color: @cardBg; border-radius: {}; box-shadow: 0 {} {} alpha(@normalShadow, 1); }}\n",
                     p(15), p(4), p(7));
  css += fmt::format(".editor-header-title {{ color: @textPowerful; font-size: {}; font-weight: 600; }}\n", p(16));
  // Hover and active are listed too, or the theme's own button fill would return in those states.
  // This text skips fmt::format, so its braces stand single.
  css += ".editor-row, .editor-row:hover, .editor-row:active { background: transparent; border: none; "
         "box-shadow: none; padding: 0; }\n";
  css += fmt::format(".editor-row-title {{ color: @textPowerful; font-size: {}; }}\n", p(14));
  css += fmt::format(".editor-row-value {{ color: @textWeak; font-size: {}; }}\n", p(12));
  css += fmt::format(".editor-face {{ background: transparent; border: none; box-shadow: none; padding: 0 {}; min-height: {}; min-width: {}; }}\n",
                     p(4), p(36), p(40));
  css += ".editor-face:hover { background-color: alpha(@primary, 0.08); }\n";
  css += fmt::format(".editor-cell-value {{ color: @primary; font-size: {}; }}\n", p(16));
  css += fmt::format(".editor-cell-title {{ color: @subtitleText; font-size: {}; }}\n", p(13));
  css += ".editor-cell-title.with-menu { color: @primary; }\n";
  css += fmt::format(".editor-plain-end {{ color: @subtitleText; font-size: {}; }}\n", p(14));
  css += fmt::format(".editor-menu-entry {{ color: @subtitleText; font-size: {}; }}\n", p(14));
  css += ".editor-menu-entry.current { color: @bodyText; }\n";
  css += fmt::format(".editor-delete-entry {{ color: @textPowerful; font-size: {}; font-weight: 600; }}\n", p(16));
  css += ".editor-flat, .editor-flat:hover, .editor-flat:active { background: transparent; border: none; "
         "box-shadow: none; padding: 0; }\n";
  provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error& e) {
    // A parse error is logged but not retried, because provider is already set.
    g_warning("editor style sheet: %s", e.what().c_str());
  }
  // One above the application priority, so these rules win over conflicting ones registered at
  // that level.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

Gtk::Image* EditorStyle::icon(std::string_view key, double size, std::optional<std::string_view> tint) {
  std::optional<Color> color = ZQImageLoader::inkTint();
  // "white" is matched here as a fixed colour and never looked up in the theme.
  if (tint) color = *tint == "white" ? Color(0xFFFFFFFF) : ZQColors::getColor(*tint);
  return ZQImageLoader::getImage(key, color, ImageFormat::svg, scaledPx(size), scaledPx(size));
}

}  // namespace moravin
