// A colour slider of one track kind (the picker uses the hue track): a rounded track 1/5
// of the height at 0.4 of it, inset 15 at either end, and a white thumb at the colour's
// position. A press or drag anywhere on it sets the position (ends past the inset are
// dead ends) and reports the new colour. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

#include "components/picker/model/color_picker_kinds.h"

namespace moravin {

class ColorPickerSlider final : public Gtk::DrawingArea {
 public:
  ColorPickerSlider(TrackType kind, HSVColor color, std::function<void(const HSVColor&)> onChanged);
  void setColor(const HSVColor& color);
  [[nodiscard]] const HSVColor& color() const { return color_; }
  // What a pointer at local x does.
  void pointerAt(double x);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  TrackType kind_;
  HSVColor color_;
  std::function<void(const HSVColor&)> onChanged_;
  bool dragging_ = false;
};

}  // namespace moravin
