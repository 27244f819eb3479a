/*
 * Paints the card background that the settings rows share and installs their common CSS. The
 * constructor asks for the sheet, so building a row is enough to have the style classes available.
 * The shape is fixed at construction; on_draw turns it into one radius for the top corners and one
 * for the bottom, fills the card colour, then has the box draw its children.
 */
#include "components/setting/setting_bar.h"


#include <cmath>

#include "components/common/rounded_path.h"
#include "init/constants.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "res/theme/gtk/screen_style.h"

namespace moravin {

namespace {

// Named colours come from the theme's provider on the same screen.
constexpr const char* kCss = R"css(
.moravin-setting-button { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 0; margin: 0; min-height: 0; border-radius: 0; }
.moravin-setting-button:hover { background-color: alpha(@divider, 0.35); }
.moravin-setting-value { background-image: none; background-color: transparent; border: none; box-shadow: none;
  padding: 0 4px; min-height: 0; }
switch.moravin-setting-switch { min-width: 36px; min-height: 20px; border-radius: 20px; }
switch.moravin-setting-switch slider { min-width: 18px; min-height: 18px; border-radius: 18px; }
switch.moravin-setting-switch:checked { background-color: @primary; border-color: @primary; }
)css";

}  // namespace

SettingBar::SettingBar(SettingShape shape) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), shape_(shape) {
  ensureStyle();
  set_app_paintable(true);
  set_hexpand(true);
}

// The flag is shared by all rows and keeps the installer's result: after a success later calls
// return at once, after a failure the next row built tries again.
void SettingBar::ensureStyle() {
  static bool installed = false;
  if (installed) return;
  // A row's button fills its rounded card: its ring lies inside, as round as the card.
  installed = installScreenStyle(std::string(kCss) +
                                     FocusRingStyle::namedCss(".moravin-setting-button", 10 * scaleFactor,
                                                              FocusRingStyle::Place::inside) +
                                     FocusRingStyle::namedCss(".moravin-setting-value", 4 * scaleFactor),
                                 "setting");
}

// In a card of three rows, index 0 gives top, 1 gives square and 2 gives bottom. A count of 0 or 1
// gives single whatever the index, so that test has to come before the one for index 0.
SettingShape SettingBar::shapeAt(std::size_t index, std::size_t count) {
  if (count <= 1) return SettingShape::single;
  if (index == 0) return SettingShape::top;
  if (index + 1 == count) return SettingShape::bottom;
  return SettingShape::square;
}

TextStyle SettingBar::labelStyle() {
  TextStyle s = ZQTextStyles::textNormalMid_Powerful14();
  s.height = 1.4;
  return s;
}

TextStyle SettingBar::valueStyle() {
  TextStyle s = ZQTextStyles::textNormalSmall_Weak12();
  s.height = 1.4;
  return s;
}

bool SettingBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // The radius is capped at half the height so that the upper and lower arcs cannot overlap on a
  // very low row: with a scale of 1 and a height of 12 it is 6, not 10.
  const double r = std::min(10 * scaleFactor, h / 2);
  const bool top = shape_ == SettingShape::top || shape_ == SettingShape::single;
  const bool bottom = shape_ == SettingShape::bottom || shape_ == SettingShape::single;
  cr->begin_new_path();
  RoundedPath::add(cr, 0, 0, w, h, top ? r : 0, bottom ? r : 0);
  const Color c = ZQColors::getColor("cardBg");
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  cr->fill();
  // The children are drawn last; filling the card after them would cover them.
  return Gtk::Box::on_draw(cr);
}

}  // namespace moravin
