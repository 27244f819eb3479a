#include "components/common/shot_view.h"

namespace moravin {

namespace {
unsigned gNextKey = 0;
}

ShotView::ShotView(Gtk::Widget* child, ShotController& controller)
    : controller_(controller), key_("shot-" + std::to_string(++gNextKey)) {
  set_visible_window(true);  // its own window: its own repaint layer
  set_name(key_);
  if (child) add(*child);
}

}  // namespace moravin
