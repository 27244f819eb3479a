// The band behind the centred row of every list column of a flyout: 40 high, centred,
// across the whole width (inset 2 at the sides, 6 above and below), in "divider" with
// rounded corners. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

namespace moravin {

class PickerHighlight final : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace moravin
