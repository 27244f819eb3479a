// One colour swatch of the widget style pages: a disc 40 across. The default swatch (the
// theme's own background) is outlined in "divider" with the ban sign; any other is half
// background, half text colour, ringed 2 wide in "primary" while chosen. A click runs
// the tap action. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

#include "modules/mine/models/widget_style_editor.h"

namespace moravin {

class WidgetSwatchDot final : public Gtk::DrawingArea {
 public:
  static constexpr double kDiameter = 40;
  static constexpr double kRing = 2;

  WidgetSwatchDot(WidgetSwatch swatch, std::function<void()> onTap);
  void setRinged(bool ringed);
  [[nodiscard]] bool ringed() const { return ringed_; }
  [[nodiscard]] const WidgetSwatch& swatch() const { return swatch_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  WidgetSwatch swatch_;
  std::function<void()> onTap_;
  bool ringed_ = false;
};

}  // namespace moravin
