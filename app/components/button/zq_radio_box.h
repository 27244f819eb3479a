// The round check box of checklist lines: a filled "primary" circle with a check mark when
// checked, an empty "subtitleText" ring otherwise. It never changes its value itself: a
// click (or Enter/Space) plays its press pulse and reports the negated value; the owner
// sets the new one (setChecked), keeping the box and with it the keyboard focus. At rest it is drawn at 0.8 of its size; the 200 ms
// pulse plays once when it first shows and again on each click. UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>

#include "components/button/themed_button.h"

namespace moravin {

class ZQRadioBox final : public ThemedButton {
 public:
  static constexpr double kPulseMs = 200;

  ZQRadioBox(double size, bool checked, std::function<void(bool)> onChanged, Insets padding = {});

  [[nodiscard]] bool checked() const { return checked_; }
  // The value the owner decided on; drawn at once, the press pulse runs on.
  void setChecked(bool checked);
  // The visible scale at `t` (0..1) of the pulse: two effects on one timeline, A from 1.0 to
  // 0.8 easing out and B from 0.8 to 1.0 easing in, multiplied: 0.8 at both ends, about 0.67
  // between.
  [[nodiscard]] static double scaleAt(double t);
  // Draws a box of `size` centred on (cx, cy) at `scale`, as the widget draws itself; for
  // views that paint many boxes without a widget each.
  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size, double scale,
                    bool checked);
  // The scale drawn now.
  [[nodiscard]] double currentScale() const { return scaleAt(progress_); }
  [[nodiscard]] bool pulsing() const { return tick_ != 0; }

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] double ringRadius() const override { return 50; }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  void play();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  double size_;
  bool checked_;
  Insets padding_;
  bool shownOnce_ = false;
  double progress_ = 1;  // at rest: the end of the timeline
  gint64 start_ = 0;
  guint tick_ = 0;
};

}  // namespace moravin
