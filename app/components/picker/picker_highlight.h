// The band behind the centred row of every list column: in a flyout 40 high, centred,
// across the whole width (inset 2 at the sides, 6 above and below), in "divider" with
// rounded corners; the date sheet's wheels take a band as high as their 36-high rows,
// not inset. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

namespace moravin {

class PickerHighlight final : public Gtk::DrawingArea {
 public:
  explicit PickerHighlight(int band = 40, int insetY = 6) : band_(band), insetY_(insetY) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int band_;
  int insetY_;
};

}  // namespace moravin
