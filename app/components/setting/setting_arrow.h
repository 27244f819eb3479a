// The right-pointing arrow at the end of the rows that lead somewhere, in "arrowRight"
// (read at each draw). Size 0 draws nothing. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

namespace moravin {

class SettingArrow final : public Gtk::DrawingArea {
 public:
  explicit SettingArrow(int size);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace moravin
