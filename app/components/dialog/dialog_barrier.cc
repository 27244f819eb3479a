#include "components/dialog/dialog_barrier.h"

namespace moravin {

DialogBarrier::DialogBarrier(Rgba color) : color_(color) {
  set_visible_window(false);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  set_app_paintable(true);
}

bool DialogBarrier::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgba(color_.r, color_.g, color_.b, color_.a);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

bool DialogBarrier::on_button_release_event(GdkEventButton* e) {
  if (e->button == 1 && onOutside) onOutside();
  return true;
}

}  // namespace moravin
