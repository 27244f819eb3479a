/*
 * Turns pointer positions into a new colour and draws the palette for it. Press and drag both go
 * through pointerAt, which derives the colour from the present one, stores it and reports it;
 * setColor stores without reporting, so the owner can push a colour in without an echo.
 */
#include "components/picker/color_picker_area.h"

#include "components/picker/color_painters.h"
#include "components/picker/model/color_picker_kinds.h"

namespace moravin {

ColorPickerArea::ColorPickerArea(HSVColor color, std::function<void(const HSVColor&)> onChanged)
    : color_(color), onChanged_(std::move(onChanged)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
}

void ColorPickerArea::setColor(const HSVColor& color) {
  if (color == color_) return;
  color_ = color;
  queue_draw();
}

void ColorPickerArea::pointerAt(double x, double y) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  if (w <= 0 || h <= 0) return;  // not laid out yet
  const PalettePoint f = ColorPickerKinds::pointerFractions(x, y, w, h);
  const auto next = ColorPickerKinds::pointerColor(PaletteType::hsvWithHue, color_, f.x, f.y);
  if (!next) return;
  setColor(*next);
  // A movement that leaves the colour equal is still reported, although setColor skips the redraw
  // for it.
  if (onChanged_) onChanged_(*next);
}

bool ColorPickerArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ColorPainters::paintHsvWithHue(cr, get_allocated_width(), get_allocated_height(), color_);
  return true;
}

bool ColorPickerArea::on_button_press_event(GdkEventButton* e) {
  // GTK sends double and triple clicks as extra events besides the plain presses; dropping them
  // avoids handling one press twice.
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return true;
  dragging_ = true;
  pointerAt(e->x, e->y);
  return true;  // handled here: no parent sees the press, so none starts a drag of its own
}

bool ColorPickerArea::on_motion_notify_event(GdkEventMotion* e) {
  if (dragging_) pointerAt(e->x, e->y);
  return true;
}

bool ColorPickerArea::on_button_release_event(GdkEventButton* e) {
  if (e->button == 1) dragging_ = false;
  return true;
}

}  // namespace moravin
