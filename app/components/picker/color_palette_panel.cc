#include "components/picker/color_palette_panel.h"

#include <cmath>

#include "components/common/rounded_path.h"
#include "components/picker/model/color_palettes.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorPalettePanel::ColorPalettePanel(std::vector<Palette> palettes) : palettes_(std::move(palettes)) {
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  const int side = static_cast<int>(std::lround(30 * scaleFactor));
  const int margin = static_cast<int>(std::lround(10 * scaleFactor));
  std::size_t columns = 0;
  for (const Palette& p : palettes_) {
    columns = std::max<std::size_t>(columns, static_cast<std::size_t>(ColorPalettes::columnCount(p.entries.size())));
  }
  swatches_.resize(palettes_.size());
  for (std::size_t c = 0; c < columns; ++c) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_valign(Gtk::ALIGN_CENTER);
    for (std::size_t p = 0; p < palettes_.size(); ++p) {
      const Palette& palette = palettes_[p];
      for (std::size_t i = 2 * c; i < std::min(2 * c + 2, palette.entries.size()); ++i) {
        ColorSwatch::Options o;
        o.square = palette.square;
        o.radius = palette.radius;
        o.side = side;
        o.margin = margin;
        o.marginTaps = palette.marginTaps;
        if (i == 0) {
          o.fillKey = palette.defaultFillKey;
          if (!palette.square) o.image = "iconBan";
        } else if (i == 1) {
          o.image = palette.square ? "iconColorSquare" : "iconColor";
        } else {
          o.fill = palette.entries[i];
        }
        auto* swatch = Gtk::make_managed<ColorSwatch>(o, [this, p, i] {
          if (palettes_[p].onTap) palettes_[p].onTap(i);
        });
        swatches_[p].push_back(swatch);
        column->pack_start(*swatch, false, false);
      }
    }
    columns_.pack_start(*column, false, false);
  }
  columns_.set_margin_start(margin);
  columns_.set_margin_end(margin);
  columns_.set_margin_top(static_cast<int>(std::lround(8 * scaleFactor)));
  columns_.set_margin_bottom(static_cast<int>(std::lround(8 * scaleFactor)));
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_.set_overlay_scrolling(true);
  scroller_.add(columns_);
  add(scroller_);
}

void ColorPalettePanel::setReference(std::size_t palette, std::optional<Color> reference) {
  if (palette >= swatches_.size()) return;
  const Palette& p = palettes_[palette];
  // Only the first equal swatch is marked (the default entry may share a fixed colour).
  bool marked = false;
  for (std::size_t i = 0; i < swatches_[palette].size(); ++i) {
    const bool chosen = !marked && reference && p.entries[i] == *reference;
    marked = marked || chosen;
    swatches_[palette][i]->setChosen(chosen, ColorPalettes::checkColor(p.entries[i]));
  }
}

bool ColorPalettePanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const Color c = ColorPalettes::panelColor(ZQColors::getColor("primary"), ZQColors::getColor("gray_200"));
  cr->begin_new_path();
  RoundedPath::add(cr, 0, 0, w, h, 15 * scaleFactor);
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  cr->fill();
  return Gtk::EventBox::on_draw(cr);
}

bool ColorPalettePanel::on_button_press_event(GdkEventButton* e) {
  pressed_ = e->button == 1;
  return true;
}

bool ColorPalettePanel::on_button_release_event(GdkEventButton* e) {
  if (e->button == 1 && pressed_ && onOutside) onOutside();
  pressed_ = false;
  return true;
}

}  // namespace moravin
