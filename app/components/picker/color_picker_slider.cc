/*
 * Turns presses and drags into colours and paints the track and thumb. Press and motion events
 * both feed pointerAt, which derives the next colour from the current one and the pointer's place,
 * stores it through setColor and then reports it. setColor itself never reports, so an owner may
 * push a colour back from its callback without starting a loop.
 */
#include "components/picker/color_picker_slider.h"

#include <cmath>

#include "components/common/rounded_path.h"
#include "components/picker/color_painters.h"

namespace moravin {

ColorPickerSlider::ColorPickerSlider(TrackType kind, HSVColor color, std::function<void(const HSVColor&)> onChanged)
    : kind_(kind), color_(color), onChanged_(std::move(onChanged)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
}

void ColorPickerSlider::setColor(const HSVColor& color) {
  if (color == color_) return;
  color_ = color;
  queue_draw();
}

void ColorPickerSlider::pointerAt(double x) {
  const double w = get_allocated_width();
  // With an inset of 15, a width of 30 or less leaves no track to map the pointer onto, so nothing
  // is set or reported.
  if (w <= 2 * ColorPickerKinds::kTrackInset) return;
  const HSVColor next = ColorPickerKinds::trackColor(kind_, color_, ColorPickerKinds::sliderFraction(x, w));
  setColor(next);
  if (onChanged_) onChanged_(next);
}

bool ColorPickerSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double inset = ColorPickerKinds::kTrackInset;
  const double trackW = w - 2 * inset;
  const double trackH = h / 5;
  if (trackW <= 0) return true;
  cr->save();
  cr->translate(inset, 0.4 * h);
  // Fully rounded ends: the radius is capped at half the track's height.
  RoundedPath::add(cr, 0, 0, trackW, trackH, std::min(50.0, trackH / 2));
  // The clip lasts until the restore, so the thumb drawn afterwards is not cut to the track's
  // shape.
  cr->clip();
  ColorPainters::paintTrack(cr, kind_, trackW, trackH, color_);
  cr->restore();
  cr->save();
  const double p = ColorPickerKinds::trackPosition(kind_, color_);
  cr->translate(ColorPickerKinds::thumbOffset(p, w), 0.4 * h);
  ColorPainters::paintThumb(cr, 5, h / 4);
  cr->restore();
  return true;
}

bool ColorPickerSlider::on_button_press_event(GdkEventButton* e) {
  // GTK adds a double-press event to the ordinary presses of a double click; only the ordinary
  // ones count.
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return true;
  dragging_ = true;
  pointerAt(e->x);
  return true;
}

bool ColorPickerSlider::on_motion_notify_event(GdkEventMotion* e) {
  if (dragging_) pointerAt(e->x);
  return true;
}

bool ColorPickerSlider::on_button_release_event(GdkEventButton* e) {
  if (e->button == 1) dragging_ = false;
  return true;
}

}  // namespace moravin
