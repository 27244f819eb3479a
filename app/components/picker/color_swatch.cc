/*
 * Draws a palette swatch entirely by itself while leaving focus, keyboard and click handling to
 * Gtk::Button. The constructor fixes the geometry and loads the picture once; setChosen then
 * changes only the check mark's state and asks for a redraw. Each draw layers the fill, then the
 * check mark or the picture, then the focus ring, all placed from the centre of the allocated
 * area.
 */
#include "components/picker/color_swatch.h"

#include <cmath>

#include "components/common/focus_ring.h"
#include "components/common/rounded_path.h"
#include "components/picker/picker_style.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"

namespace moravin {

ColorSwatch::ColorSwatch(Options options, std::function<void()> onPick) : options_(std::move(options)) {
  PickerStyle::ensureInstalled();
  get_style_context()->add_class("moravin-icon-button");
  set_relief(Gtk::RELIEF_NONE);
  set_can_focus(true);
  // With side 30 and margin 10 the button itself is 50 wide when its margin takes clicks.
  // Otherwise it is 30 wide and the 10 on each side become widget margins, which take the same
  // room but lie outside the click area.
  const int box = options_.marginTaps ? options_.side + 2 * options_.margin : options_.side;
  set_size_request(box, box);
  if (!options_.marginTaps) {
    set_margin_start(options_.margin);
    set_margin_end(options_.margin);
    set_margin_top(options_.margin);
    set_margin_bottom(options_.margin);
  }
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  if (!options_.image.empty()) {
    picture_ = ZQImageLoader::render(ZQImages::getImgPath(options_.image, ImageFormat::svg), options_.side,
                                     options_.side);
    // A key without a usable SVG falls back to the default image format. If that fails too,
    // picture_ stays null and the draw skips it.
    if (!picture_) picture_ = ZQImageLoader::render(ZQImages::getImgPath(options_.image), options_.side, options_.side);
  }
  signal_clicked().connect([onPick = std::move(onPick)] {
    if (onPick) onPick();
  });
}

void ColorSwatch::setChosen(bool chosen, Color checkColor) {
  if (chosen == chosen_ && checkColor == check_) return;
  chosen_ = chosen;
  check_ = checkColor;
  queue_draw();
}

bool ColorSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double side = options_.side;
  const double x = (w - side) / 2;
  const double y = (h - side) / 2;
  auto shape = [&] {
    // Starts afresh, since an arc added to a path with a current point would be joined to it by a
    // line.
    cr->begin_new_path();
    if (!options_.square) {
      cr->arc(x + side / 2, y + side / 2, side / 2, 0, 2 * M_PI);
      return;
    }
    RoundedPath::add(cr, x, y, side, side, options_.radius);
  };
  const std::optional<Color> fill =
      options_.fillKey.empty() ? options_.fill : std::optional<Color>(ZQColors::getColor(options_.fillKey));
  if (fill && fill->alpha() > 0) {
    shape();
    cr->set_source_rgba(fill->red() / 255.0, fill->green() / 255.0, fill->blue() / 255.0, fill->opacity());
    cr->fill();
  }
  if (chosen_) {
    // The check mark, about half the swatch, in black or white to read on the fill.
    cr->set_source_rgba(check_.red() / 255.0, check_.green() / 255.0, check_.blue() / 255.0, 1);
    // A side of 30 gives a stroke of 2.5; below 24 the floor of 2 keeps the mark visible.
    cr->set_line_width(std::max(2.0, side / 12));
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(x + side * 0.28, y + side * 0.52);
    cr->line_to(x + side * 0.44, y + side * 0.68);
    cr->line_to(x + side * 0.73, y + side * 0.36);
    cr->stroke();
  } else if (picture_) {
    Gdk::Cairo::set_source_pixbuf(cr, picture_, x + (side - picture_->get_width()) / 2,
                                  y + (side - picture_->get_height()) / 2);
    cr->paint();
  }
  if (has_visible_focus()) {
    // The common ring just outside the swatch, of its shape.
    const double reach = FocusRingStyle::gap() + FocusRingStyle::width();
    // The radius grows by the same reach as the box, so the ring stays parallel to the swatch's
    // edge; for a circle of side 30 it is 15 plus the reach.
    FocusRing::paint(cr, x - reach, y - reach, side + 2 * reach, side + 2 * reach,
                     (options_.square ? options_.radius : side / 2.0) + reach);
  }
  return true;
}

}  // namespace moravin
