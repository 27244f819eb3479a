#include "main/shell_style.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "res/theme/focus_ring_style.h"
#include "utils/logger.h"

namespace moravin {

std::string ShellStyle::css(double s) {
  auto px = [s](double v) { return fmt::format("{:g}px", v * s); };
  std::string c;
  // The frame of a window without a compositor: 1 px in "divider".
  c += ".window-frame { border: 1px solid @divider; }\n";
  c += ".side-bar { background-color: alpha(@gray_200, 0.25); }\n";
  c += fmt::format(".tab-card {{ background-color: @cardBg; border-radius: 10px; padding: {} {};"
                   " box-shadow: 0 3px 10px alpha(@primary, 0.3); }}\n", px(4), px(7));
  c += fmt::format(".tab-plain {{ padding: {} {}; }}\n", px(4), px(7));
  // The avatar: a circle with a border of one scaled pixel in "primary".
  c += fmt::format(".avatar {{ border-radius: 50%; border: {} solid @primary; }}\n", px(1));
  // Dialog cards.
  // Dialog cards carry the theme's normal box shadow.
  c += fmt::format(".common-card {{ background-color: @dialogBg; border-radius: {};"
                   " box-shadow: 0 4px 10px @normalShadow; }}\n", px(15));
  // The alert stands on a card's colour: in the dark theme the dialogs' own is the page's.
  constexpr double kAlertCorner = 15;
  c += fmt::format(".alert-card {{ background-color: @cardBg; border-radius: {};"
                   " box-shadow: 0 2px 12px alpha(black, 0.12); }}\n", px(kAlertCorner));
  c += fmt::format(".position-card {{ background-color: @dialogBg; border: {} solid @gridLine; border-radius: {};"
                   " box-shadow: 0 4px 10px @normalShadow; }}\n", px(1), px(15));
  // The alert's texts: title and content in "textPowerful" (16 and 13), cancel in
  // "titleText" 16, confirm in "primary" 16.
  c += fmt::format(".alert-title {{ color: @textPowerful; font-size: {}; font-weight: 500; }}\n", px(16));
  c += fmt::format(".alert-content {{ color: @textPowerful; font-size: {}; font-weight: 500; }}\n", px(13));
  c += ".alert-actions { border-top: 1px solid @divider; }\n";
  c += ".alert-actions button { border-radius: 0; padding: 10px; }\n";
  c += fmt::format(".alert-cancel label {{ color: @titleText; font-size: {}; font-weight: 500; }}\n", px(16));
  c += fmt::format(".alert-confirm label {{ color: @primary; font-size: {}; }}\n", px(16));
  // The action buttons fill the card's bottom edge and the card clips what lies outside
  // it: their rings lie inside, square where the buttons meet and round along the card's
  // lower corners.
  using Place = FocusRingStyle::Place;
  const double corner = kAlertCorner * s;
  c += FocusRingStyle::namedCss(".alert-actions button", 0, Place::inside);
  c += FocusRingStyle::namedCss(".alert-actions button:first-child", {0, 0, 0, corner}, Place::inside);
  c += FocusRingStyle::namedCss(".alert-actions button:last-child", {0, 0, corner, 0}, Place::inside);
  c += FocusRingStyle::namedCss(".alert-actions button:only-child", {0, 0, corner, corner}, Place::inside);
  c += fmt::format(".loading-box {{ background-color: @loadingBg; border-radius: {};"
                   " box-shadow: 0 7.5px 15px alpha(@loadingBg, 0.5); }}\n", px(10));
  c += ".loading-box spinner, .loading-text { color: @progressIndicator; }\n";
  c += fmt::format(".loading-text {{ font-size: {}; }}\n", px(14));
  // Toasts and banners.
  c += fmt::format(".toast {{ background-color: @toastBg; color: white; border-radius: 8px; padding: {} {};"
                   " font-family: \"Noto Sans CJK SC\"; font-size: {}; }}\n", px(10), px(16), px(15));
  c += ".toast image { color: white; }\n";
  c += ".toast-error { background-color: @toastError; }\n";
  c += ".toast-warn { background-color: @toastWarn; }\n";
  c += ".toast-success { background-color: @toastSuccess; }\n";
  c += fmt::format(".sync-banner {{ border-radius: 8px; padding: {}; color: white; font-weight: 500; }}\n", px(8));
  c += ".banner-success { background-color: @toastSuccess; }\n";
  c += ".banner-failed { background-color: @toastError; }\n";
  return c;
}

void ShellStyle::install(double scale) {
  static bool installed = false;
  if (installed) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css(scale));
  } catch (const Glib::Error& e) {
    Logger::error("theme", "shell style sheet rejected: {}", e.what().raw());
    return;
  }
  // One step above the theme's sheet so shell rules win over generic ones.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace moravin
