// The colour picker's square palette of one hue: the pointer picks saturation (left to
// right) and value (bottom to top). A press claims the pointer until it is released, so
// an enclosing scroll view never takes the drag; every press and movement reports the
// new colour. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

#include "components/picker/model/hsv_color.h"

namespace moravin {

class ColorPickerArea final : public Gtk::DrawingArea {
 public:
  ColorPickerArea(HSVColor color, std::function<void(const HSVColor&)> onChanged);
  void setColor(const HSVColor& color);
  [[nodiscard]] const HSVColor& color() const { return color_; }
  // What a pointer at local (x, y) does; the view's own events come here.
  void pointerAt(double x, double y);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  HSVColor color_;
  std::function<void(const HSVColor&)> onChanged_;
  bool dragging_ = false;
};

}  // namespace moravin
