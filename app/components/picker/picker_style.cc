/*
 * Builds a single CSS string and installs it for the screen, so widgets get their look just by
 * carrying the class names used here. The string starts with the fixed rules of kCss, then gains
 * focus ring rules generated per selector. A class renamed here must be renamed in the widgets
 * that add it, since nothing checks that the two match.
 */
#include "components/picker/picker_style.h"

#include "init/constants.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/gtk/screen_style.h"

namespace moravin {

namespace {

// Named colours (@menuBg ...) come from the theme's own provider on the same screen.
constexpr const char* kCss = R"css(
.moravin-dropdown-face { background-image: none; background-color: @textFill2; border: none; box-shadow: none;
  border-radius: 4px; padding: 0 10px; }
.moravin-dropdown-face:hover { background-color: shade(@textFill2, 0.96); }
popover.moravin-dropdown-popover { background-color: @menuBg; border: 1px solid @divider; border-radius: 6px;
  padding: 4px 0; box-shadow: 0 4px 10px @normalShadow; }
box.moravin-dropdown-popover { background-color: @menuBg; border-radius: 6px; box-shadow: 0 0 0 1px @divider,
  0 4px 10px @normalShadow; }
.moravin-dropdown-list, .moravin-dropdown-list row { background-color: @menuBg; }
.moravin-dropdown-list row { padding: 4px 12px; }
.moravin-dropdown-list row:hover, .moravin-dropdown-list row:focus, .moravin-dropdown-list row:selected {
  background-color: @divider; }
.moravin-row-current { color: @bodyText; }
.moravin-row-other { color: @subtitleText; }
.moravin-flyout { background-color: @menuBg; border: 0.6px solid @textBorder; border-radius: 5px;
  box-shadow: 0 4px 10px @normalShadow; }
.moravin-dialog-header { border-bottom: 0.5px solid @divider; }
.moravin-sheet-header { border-bottom: 0.5px solid @divider; }
.moravin-sheet-footer { background-color: @dialogBg; }
.moravin-chip { border-radius: 5px; border: 1px solid @textBorder; background-color: @cardBg; color: @subtitleText;
  background-image: none; box-shadow: none; padding: 0; min-height: 0; }
.moravin-chip.chosen { border-color: @primary; background-color: @primary; color: #FFFFFF; }
.moravin-count-field { border-radius: 48px; border: 1px solid @textBorder; }
.moravin-count-field:focus { border-color: @primary; }
.moravin-icon-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 0; min-height: 0; min-width: 0; }
.moravin-list-row { background-color: transparent; }
.moravin-list-row:focus { background-color: alpha(@divider, 0.8); }
)css";

}  // namespace

// Repeated calls are cheap: after a successful install they return at the flag. The flag is a
// plain static without a lock, which is enough as long as all calls come from the UI thread.
void PickerStyle::ensureInstalled() {
  static bool installed = false;
  if (installed) return;
  // Faces and chips ring outside their rounded corners; a column or a row of a list
  // fills what holds it, so its ring lies inside.
  std::string css = kCss;
  // Ring rules come after kCss, so where both set the same property with equal specificity the
  // ring rule wins. The 4 here and the 5 for chips are the border-radius numbers of those classes
  // in kCss, times scaleFactor; change them together.
  css += FocusRingStyle::namedCss(".moravin-dropdown-face", 4 * scaleFactor);
  css += FocusRingStyle::namedCss(".moravin-chip", 5 * scaleFactor);
  // kCss has no rule for this class: the ring is all that this sheet gives a picker column.
  css += FocusRingStyle::namedCss(".moravin-picker-column", 0, FocusRingStyle::Place::inside);
  css += FocusRingStyle::namedCss(".moravin-dropdown-list row", 0, FocusRingStyle::Place::inside);
  css += FocusRingStyle::namedCss(".moravin-list-row", 0, FocusRingStyle::Place::inside);
  // The flag takes the result of the install rather than plain true, so after a false result the
  // next call builds the string and tries again.
  installed = installScreenStyle(css, "picker");
}

}  // namespace moravin
