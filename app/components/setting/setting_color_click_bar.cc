/*
 * Adds a painted colour swatch to the button row as its trailing widget. The row keeps its own
 * copy of the colour for color(), separate from the one the swatch draws.
 */
#include "components/setting/setting_color_click_bar.h"

#include <gtkmm/drawingarea.h>

#include <cmath>

#include "components/common/rounded_path.h"
#include "init/constants.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {


// Keeps its colour from construction, so showing another one takes a new row. Centring it
// vertically stops a taller row from stretching the square.
class Swatch final : public Gtk::DrawingArea {
 public:
  explicit Swatch(Color c) : color_(c) {
    set_size_request(scaledPx(20), scaledPx(20));
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->begin_new_path();
    RoundedPath::add(cr, 0, 0, w, h, 5 * scaleFactor);
    cr->set_source_rgba(color_.red() / 255.0, color_.green() / 255.0, color_.blue() / 255.0, color_.opacity());
    cr->fill();
    return true;
  }

 private:
  Color color_;
};

// Changes size and line height on a local copy, leaving the weight and colour of the theme style
// as they are.
TextStyle titleStyle() {
  TextStyle style = ZQTextStyles::textLeadNormal_Powerful18();
  style.fontSize = 14;
  style.height = 1.4;
  return style;
}

}  // namespace

SettingColorClickBar::SettingColorClickBar(Options o)
    : SettingButtonBar({.title = std::move(o.title),
                        .titleStyle = titleStyle(),
                        .trailing = Gtk::make_managed<Swatch>(o.color),
                        .trailingGap = 8,
                        .onTap = std::move(o.onTap),
                        .disabledWithoutTap = true,
                        .shape = o.shape}),
      color_(o.color) {
  // Raises the floor of 7 set by the base constructor, so this 14-size title shrinks only to 12.
  titleLabel().setMinFontSize(12);
}

}  // namespace moravin
