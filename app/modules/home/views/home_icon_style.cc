/*
 * Registers one style sheet for buttons that carry the class home-icon-button; the owner of a
 * button, such as HomeMenu, adds the class itself.
 */
#include "modules/home/views/home_icon_style.h"

#include "res/theme/gtk/screen_style.h"

namespace moravin {

namespace {

constexpr const char* kCss = R"css(
button.home-icon-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 0; min-height: 0; min-width: 0; border-radius: 6px; }
button.home-icon-button:hover { background-color: alpha(@titleText, 0.1); }
button.home-icon-button:active { background-color: alpha(@titleText, 0.18); }
button.home-icon-button:disabled { background-color: transparent; }
)css";

}  // namespace

void HomeIconStyle::ensureInstalled() {
  static bool installed = false;
  if (installed) return;
  // Keeps the outcome, so a failed installation is tried again by the next call.
  installed = installScreenStyle(kCss, "home");
}

}  // namespace moravin
