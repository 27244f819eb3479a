#include "components/dialog/dialog_barrier.h"

#include <algorithm>

#include "res/theme/theme_service.h"

namespace moravin {

DialogBarrier::DialogBarrier(Rgba color) : color_(color) {
  set_visible_window(false);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  set_app_paintable(true);
  // Its opacity depends on the theme.
  ThemeService::getInstance().signalRebuild().connect(sigc::mem_fun(*this, &DialogBarrier::queue_draw));
}

double DialogBarrier::shownAlpha(double alpha, bool dark) {
  // A dark page is near black already: black at the light theme's alpha dims nothing one
  // can see, so the barrier is several times as opaque there.
  return dark ? std::min(std::max(alpha * kDarkFactor, alpha), kDarkMaxAlpha) : alpha;
}

bool DialogBarrier::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgba(color_.r, color_.g, color_.b, shownAlpha(color_.a, ThemeService::getInstance().isDarkMode()));
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

bool DialogBarrier::on_button_release_event(GdkEventButton* e) {
  if (e->button == 1 && onOutside) onOutside();
  return true;
}

}  // namespace moravin
