/*
 * Draws one caption button and turns mouse events into its action. The event handlers record the
 * pointer's state in hovered_ and pressed_ and queue a redraw; on_draw then asks look() for the
 * colours, so the picture follows from those two flags. The action runs from the release handler,
 * when a press that began here also ends inside the box.
 */
#include "components/common/window_caption_button.h"

#include "init/constants.h"

namespace moravin {

WindowCaptionButton::WindowCaptionButton(CaptionButtonKind kind, Brightness brightness,
                                         std::function<void()> onPressed)
    : kind_(kind), brightness_(brightness), onPressed_(std::move(onPressed)) {
  set_visible_window(true);
  set_app_paintable(true);
  set_above_child(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  set_size_request(46, 30);
  // A cancelled press (grab taken away) clears the pressed look.
  signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
    pressed_ = false;
    queue_draw();
    return false;
  });
}

bool WindowCaptionButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const CaptionButtonLook l = look();
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->set_source_rgba(l.background.r, l.background.g, l.background.b, l.background.a);
  cr->paint();
  // The icon, 15 scaled wide, centred, in the tint colour.
  const double s = 10 * scaleFactor, cx = w / 2, cy = h / 2;
  cr->set_source_rgba(l.icon.r, l.icon.g, l.icon.b, l.icon.a);
  cr->set_line_width(1.0 * scaleFactor);
  switch (kind_) {
    case CaptionButtonKind::minimize:
      cr->move_to(cx - s / 2, cy + 0.5);
      cr->line_to(cx + s / 2, cy + 0.5);
      break;
    case CaptionButtonKind::maximize:
      // In a 46 x 30 box with scaleFactor 1, s is 10 and the square runs from 18.5, 10.5 to 27.5,
      // 19.5. The half pixels let a line one pixel wide fill whole pixels instead of blurring over
      // two.
      cr->rectangle(cx - s / 2 + 0.5, cy - s / 2 + 0.5, s - 1, s - 1);
      break;
    case CaptionButtonKind::unmaximize:
      cr->rectangle(cx - s / 2 + 0.5, cy - s / 2 + 2.5, s - 3, s - 3);
      // Only the part of the rear square that the front one leaves uncovered is traced: up from
      // the front's top edge, across, down and back to its right edge.
      cr->move_to(cx - s / 2 + 2.5, cy - s / 2 + 2.5);
      cr->line_to(cx - s / 2 + 2.5, cy - s / 2 + 0.5);
      cr->line_to(cx + s / 2 - 0.5, cy - s / 2 + 0.5);
      cr->line_to(cx + s / 2 - 0.5, cy + s / 2 - 2.5);
      cr->line_to(cx + s / 2 - 2.5, cy + s / 2 - 2.5);
      break;
    case CaptionButtonKind::close:
      cr->move_to(cx - s / 2, cy - s / 2);
      cr->line_to(cx + s / 2, cy + s / 2);
      cr->move_to(cx + s / 2, cy - s / 2);
      cr->line_to(cx - s / 2, cy + s / 2);
      break;
  }
  cr->stroke();
  return true;
}

bool WindowCaptionButton::on_enter_notify_event(GdkEventCrossing*) {
  hovered_ = true;
  queue_draw();
  return false;
}

bool WindowCaptionButton::on_leave_notify_event(GdkEventCrossing*) {
  hovered_ = false;  // a press in progress keeps its pressed colours
  queue_draw();
  return false;
}

bool WindowCaptionButton::on_button_press_event(GdkEventButton* e) {
  // Other buttons are left unhandled, so a parent can still take them. In a double click GDK sends
  // an extra press event, which sets pressed_ again without harm; the action runs on each of the
  // two releases.
  if (e->button != 1) return false;
  pressed_ = true;
  queue_draw();
  return true;
}

bool WindowCaptionButton::on_button_release_event(GdkEventButton* e) {
  // Without a recorded press there is no click, as when the grab was broken before the button came
  // up.
  if (e->button != 1 || !pressed_) return false;
  // Cleared before the action runs, so code called from it already sees pressed() as false.
  pressed_ = false;
  queue_draw();
  // A click is down and up on the box.
  const bool inside = e->x >= 0 && e->y >= 0 && e->x < get_allocated_width() && e->y < get_allocated_height();
  if (inside && onPressed_) onPressed_();
  return true;
}


}  // namespace moravin
