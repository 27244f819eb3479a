/*
 * Lays palettes out as a grid of swatches and turns taps, clicks and arrow keys into choices. The
 * constructor fills swatches_ in step with palettes_, so a palette and an index name the same
 * entry in both; marking, tapping and arrow moves rely on this. A swatch's tap goes to its
 * palette's onTap, while a left click that reaches the panel itself ends in onOutside. A mark
 * decides where the keyboard starts only if setReference runs before the panel shows.
 */
#include "components/picker/color_palette_panel.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <cmath>

#include "components/common/rounded_path.h"
#include "components/picker/model/color_palettes.h"
#include "framework/ui/keyboard_on_show.h"
#include "init/constants.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorPalettePanel::ColorPalettePanel(std::vector<Palette> palettes) : palettes_(std::move(palettes)) {
  // An event box without a visible window still receives clicks but paints no background, so the
  // corners outside on_draw's rounded path show what lies behind.
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  const int side = static_cast<int>(std::lround(30 * scaleFactor));
  const int margin = static_cast<int>(std::lround(10 * scaleFactor));
  std::size_t columns = 0;
  // The longest palette sets the number of columns; a shorter one adds nothing to the later ones.
  for (const Palette& p : palettes_) {
    columns = std::max<std::size_t>(columns, static_cast<std::size_t>(ColorPalettes::columnCount(p.entries.size())));
  }
  swatches_.resize(palettes_.size());
  for (std::size_t c = 0; c < columns; ++c) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_valign(Gtk::ALIGN_CENTER);
    for (std::size_t p = 0; p < palettes_.size(); ++p) {
      const Palette& palette = palettes_[p];
      // Column 3 takes entries 6 and 7; min() stops at the palette's end, so one of 7 entries puts
      // only entry 6 there.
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
        // The handler keeps the two indices and looks onTap up at the moment of the tap.
        auto* swatch = Gtk::make_managed<ColorSwatch>(o, [this, p, i] {
          if (palettes_[p].onTap) palettes_[p].onTap(i);
        });
        // Columns are built in ascending order, so each palette's swatches arrive as 0, 1, 2 and
        // so on, and swatches_[p][i] stands for entries[i].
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
  // A swatch the keyboard reaches out of view scrolls in.
  columns_.set_focus_hadjustment(scroller_.get_hadjustment());
  add(scroller_);
  add_events(Gdk::KEY_PRESS_MASK);
  // The dialog takes the keyboard as it opens, where a pick would start from: the marked
  // swatch (the first palette's first), else the first swatch; the arrows go on from there.
  KeyboardOnShow::install(*this, [this]() -> Gtk::Widget* {
    for (const auto& palette : swatches_) {
      for (ColorSwatch* swatch : palette) {
        if (swatch->chosen()) return swatch;
      }
    }
    return swatches_.empty() || swatches_[0].empty() ? nullptr : swatches_[0][0];
  });
}

// An unknown palette index is ignored. Unchosen swatches are set too, so a new reference clears
// the old mark and an empty one clears them all.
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
  // The base draws the scroller and its swatches, so it must follow the fill or the panel would
  // cover them.
  return Gtk::EventBox::on_draw(cr);
}

// The signed index lets callers step off the front without wrapping: Left from entry 1 asks for -1
// and gets null.
ColorSwatch* ColorPalettePanel::swatchAt(std::size_t palette, long index) const {
  if (palette >= swatches_.size() || index < 0 || static_cast<std::size_t>(index) >= swatches_[palette].size()) {
    return nullptr;
  }
  return swatches_[palette][static_cast<std::size_t>(index)];
}

bool ColorPalettePanel::on_key_press_event(GdkEventKey* e) {
  // The arrows follow the grid as drawn: a palette's entries 2i and 2i + 1 stand one over
  // the other in column i, the palettes one under the other. (The toolkit's own arrow
  // moves guess from the swatches' boxes and went down for Right.)
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
  // Keys with a modifier such as Ctrl or Shift go to the base handler. Num Lock and Caps Lock are
  // not in the mask, so they do not disable the arrows.
  if ((e->state & gtk_accelerator_get_default_mod_mask()) != 0) return Gtk::EventBox::on_key_press_event(e);
  for (std::size_t p = 0; p < swatches_.size(); ++p) {
    for (std::size_t i = 0; i < swatches_[p].size(); ++i) {
      if (swatches_[p][i] != focus) continue;
      const long at = static_cast<long>(i);
      const bool top = i % 2 == 0;
      ColorSwatch* to = nullptr;
      switch (e->keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
          to = swatchAt(p, at - 2);
          break;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
          to = swatchAt(p, at + 2);
          break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
          // From entry 4 (top) this goes to 5 below it; from 5 it goes to entry 4 of the next
          // palette, the top of the same column. If that palette is too short, the focus stays.
          to = top ? swatchAt(p, at + 1) : swatchAt(p + 1, at - 1);
          break;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
          // The mirror of Down: entry 5 goes to 4, and 4 goes to 5 of the palette above. Testing p
          // > 0 also keeps the unsigned p - 1 from wrapping.
          to = top ? (p > 0 ? swatchAt(p - 1, at + 1) : nullptr) : swatchAt(p, at - 1);
          break;
        default:
          return Gtk::EventBox::on_key_press_event(e);
      }
      if (to != nullptr) to->grab_focus();
      return true;  // at an edge the keyboard stays where it is
    }
  }
  return Gtk::EventBox::on_key_press_event(e);
}

// Remembers whether the latest press here was the left button's; a release without such a press
// does not count as a click.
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
