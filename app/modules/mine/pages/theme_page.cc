/*
 * Offers the theme mode and colour and paints the tint behind them. A tap only calls ThemeService
 * and changes no mark itself; build() works out the marks from the service and the stored
 * preferences. The rows and tiles follow the order of two tables, whose positions must agree with
 * selectedMode() and selectedColor(). The background is drawn first on each paint, the cards over
 * it.
 */
#include "modules/mine/pages/theme_page.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <cmath>

#include "components/common/focus_ring.h"
#include "components/setting/setting_bar.h"
#include "init/constants.h"
#include "modules/mine/views/setting_card.h"
#include "modules/mine/views/setting_check_row.h"
#include "res/language/language_service.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/gtk/screen_style.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_mode.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

namespace {


struct Mode {
  const char* key;
  EThemeMode mode;
};
// The order is tied to selectedMode(), which returns positions in this table: 0, 1 and 2.
constexpr Mode kModes[] = {{"auto", EThemeMode::system}, {"lightMode", EThemeMode::light}, {"darkMode", EThemeMode::dark}};

struct ThemeColorItem {
  const char* key;
  Color swatch;
  EThemeColor color;
};
// selectedColor() takes one from the stored number to get a position here, so reordering would
// mark the wrong tile. A stored 3 marks index 2, "themeGolden".
const ThemeColorItem kColors[] = {
    {"themeDefault", Color(0xFF14B6F6), EThemeColor::defcolor}, {"themePink", Color(0xFFF4A7D3), EThemeColor::pink},
    {"themeGolden", Color(0xFFD8B38C), EThemeColor::golden},    {"themeSexy", Color(0xFF914FC4), EThemeColor::sexy},
    {"themeSpring", Color(0xFFC5DE47), EThemeColor::spring},    {"themeSummer", Color(0xFFFF8D01), EThemeColor::summer},
    {"themeFall", Color(0xFFF3CA3A), EThemeColor::fall},        {"themeWinter", Color(0xFF7BC5FF), EThemeColor::winter},
};

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

// The tile buttons draw their ring around the colour square themselves: the toolkit's
// ring would enclose the name below it too and run through it.
constexpr const char* kTileCss = ".moravin-setting-button.moravin-theme-tile:focus { outline-style: none; }\n";

// A rounded square of a theme's main colour, with the white check when chosen, and the
// keyboard's ring around the square while `focusHolder` (its tile's button) shows the focus.
class ThemeSwatch final : public Gtk::DrawingArea {
 public:
  // The check is rendered only for the chosen tile; for the others `check_` stays null, which
  // on_draw() tests. `focusHolder` is kept by reference and must outlive the swatch, as the button
  // that contains it does.
  ThemeSwatch(Color color, bool chosen, Gtk::Widget& focusHolder) : color_(color), focusHolder_(focusHolder) {
    // Room for the ring on each side, rounded up to whole pixels: a gap and width totalling 2.5
    // would reserve 3. on_draw() has to take off the same amount to find the square.
    const int reach = static_cast<int>(std::ceil(FocusRingStyle::gap() + FocusRingStyle::width()));
    set_size_request(scaledPx(44) + 2 * reach, scaledPx(44) + 2 * reach);
    set_halign(Gtk::ALIGN_CENTER);
    if (chosen) check_ = ZQImageLoader::render(ZQImages::getImgPath("iconvThemeCheck", ImageFormat::svg), scaledPx(22), scaledPx(22));
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double reach = std::ceil(FocusRingStyle::gap() + FocusRingStyle::width());
    const double w = get_allocated_width() - 2 * reach;
    const double h = get_allocated_height() - 2 * reach;
    const double r = 8 * scaleFactor;
    cr->save();
    cr->translate(reach, reach);
    cr->begin_new_path();
    // Cairo joins each arc to the one before with a straight line, so four corner arcs, clockwise
    // from the top right, make the whole outline.
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    setSource(cr, color_);
    cr->fill();
    if (check_) {
      // Centres the check: one 22 wide in a square of 44 starts at 11.
      Gdk::Cairo::set_source_pixbuf(cr, check_, (w - check_->get_width()) / 2, (h - check_->get_height()) / 2);
      cr->paint();
    }
    cr->restore();
    // Comes after restore(), so the ring is measured from the widget's corner, not the square's.
    // Adding `reach` to the radius keeps its corners concentric with the square's.
    if (focusHolder_.has_visible_focus()) {
      FocusRing::paint(cr, 0, 0, get_allocated_width(), get_allocated_height(), r + reach);
    }
    return true;
  }

 private:
  Color color_;
  Gtk::Widget& focusHolder_;
  Glib::RefPtr<Gdk::Pixbuf> check_;
};

}  // namespace

// The opacity is read once here, so a value stored later shows only in a page created after that.
ThemePage::ThemePage() : opacity_(SharedPref::getThemeColorOpacity()) {
  SettingBar::ensureStyle();
  static bool tileStyle = false;
  // The style serves the whole screen, so one success is enough for later pages; after a failure
  // the next page tries again.
  if (!tileStyle) tileStyle = installScreenStyle(kTileCss, "theme");
  set_app_paintable(true);
  rebuild();
}

int ThemePage::selectedMode() {
  switch (ThemeService::getInstance().getThemeMode()) {
    case EThemeMode::light:
      return 1;
    case EThemeMode::dark:
      return 2;
    case EThemeMode::system:
      break;
  }
  return 0;
}

// Stored values 1 to 8 become 0 to 7. Others, such as 0 or 9, give no value, which equals no index
// in build(), so no tile is marked.
std::optional<int> ThemePage::selectedColor() {
  const int stored = SharedPref::getCurrentThemeColorMode();
  if (stored < 1 || stored > 8) return std::nullopt;
  return stored - 1;
}

void ThemePage::build() {
  const int mode = selectedMode();
  std::vector<Gtk::Widget*> modes;
  for (int i = 0; i < 3; ++i) {
    modes.push_back(Gtk::make_managed<SettingCheckRow>(
        LanguageService::tr(kModes[i].key), i == mode, [i] { ThemeService::getInstance().changeTheme(kModes[i].mode); },
        SettingBar::shapeAt(static_cast<std::size_t>(i), 3)));
  }
  auto* colors = Gtk::make_managed<SettingCard>();
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_homogeneous(true);
  grid->set_row_spacing(scaledPx(16));
  grid->set_margin_top(scaledPx(16));
  grid->set_margin_bottom(scaledPx(16));
  const std::optional<int> color = selectedColor();
  for (int i = 0; i < 8; ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("moravin-setting-button");
    button->get_style_context()->add_class("moravin-theme-tile");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_CENTER);
    auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(6));
    // The swatch takes the button as its focus holder, so the button has to be created first.
    item->pack_start(*Gtk::make_managed<ThemeSwatch>(kColors[i].swatch, color == i, *button), false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(kColors[i].key));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->get_style_context()->add_class(color == i ? "textNormalSmall_Powerful112" : "textNormalSmall_Weak12");
    item->pack_start(*label, false, false);
    button->add(*item);
    button->signal_clicked().connect([i] { ThemeService::getInstance().changeThemeColor(kColors[i].color); });
    // Four tiles to a row: index 5, "themeSummer", lands in column 1 of row 1, counted from 0.
    grid->attach(*button, i % 4, i / 4);
  }
  colors->pack_start(*grid, false, false);
  addCard(modes);
  addCard({colors});
}

// The scaffold colour goes down first because the tint over it is translucent. The base class
// draws last, or the tint would cover the cards.
bool ThemePage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  setSource(cr, ZQColors::getColor("scaffoldBg"));
  cr->paint();
  if (SharedPref::getThemeColorSolid()) {
    // The solid tint is capped by the factor 0.3: an `opacity_` of 0.5 gives 0.15.
    setSource(cr, ZQColors::getColor("primary").withOpacity(0.3 * opacity_));
    cr->paint();
  } else {
    const bool dark = ThemeService::getInstance().isDarkMode();
    auto g = Cairo::LinearGradient::create(0, 0, w, h);
    // Only this first stop follows `opacity_`: at 0.5 it is 0.175 in light mode and 0.075 in dark.
    // The gradient runs from the top left corner to the bottom right.
    const Color begin = ZQColors::getColor("primaryBegin").withOpacity(opacity_ * (dark ? 0.15 : 0.35));
    const Color mid = ZQColors::getColor("primaryMineEnd").withOpacity(dark ? 0.1 : 0.2);
    const Color end = ZQColors::getColor("primaryMineEnd");
    for (auto [offset, c] : {std::pair{0.0, begin}, std::pair{0.35, mid}, std::pair{1.0, end}}) {
      g->add_color_stop_rgba(offset, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
    }
    cr->set_source(g);
    cr->paint();
  }
  return SettingScrollPage::on_draw(cr);
}

}  // namespace moravin
