// An on-screen preview of a fixed-content widget (today, countdown, countdown list): a
// 150 x 150 box drawn from what its painter gathers at each drawing. Base of
// PreviewToday, PreviewCountdown and PreviewCountdownList. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

namespace moravin {

class PreviewCardView : public Gtk::DrawingArea {
 protected:
  // `paint` draws the box at (0, 0).
  explicit PreviewCardView(std::function<void(cairo_t*)> paint);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::function<void(cairo_t*)> paint_;
};

}  // namespace moravin
