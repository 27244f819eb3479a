// The view a page shows while it loads its first data: a ring of dots in "primary" that
// light up in turn (one cycle every 1200 ms) above the translated "loading", placed two
// fifths of the way down. The spinner stops while the view is hidden. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "components/common/empty_state_view.h"
#include "framework/ui/mapped_tick.h"

namespace moravin {

class FirstRefresh final : public EmptyStateView {
 public:
  static constexpr double kCycleMs = 1200;
  static constexpr int kDots = 8;

  FirstRefresh();
  [[nodiscard]] bool spinning() const { return tick_.ticking(); }
  [[nodiscard]] Gtk::Label& label() { return label_; }
  // The dot lit at `elapsedMs` into the animation.
  [[nodiscard]] static int litDot(double elapsedMs);

 private:
  bool drawDots(const Cairo::RefPtr<Cairo::Context>& cr);

  Gtk::DrawingArea dots_;
  Gtk::Label label_;
  gint64 start_ = 0;
  double elapsedMs_ = 0;
  MappedTick tick_;
};

}  // namespace moravin
