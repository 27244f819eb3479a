// The on-screen month or week widget preview: draws the grid page that holds today in a
// widget style. On creation and on every new style it asks the calendar service for that
// page; the answer, which may come after a retry, redraws the preview unless the preview
// is gone by then. Base of PreviewCalendar and PreviewWeek. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>

#include "framework/lifetime.h"
#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/mine/views/preview_grid_painter.h"

namespace moravin {

struct WidgetStyle {
  Color background;
  Color text;
  double opacity = 0.9;
  Color primary;  // handed in by the callers, not drawn

  bool operator==(const WidgetStyle&) const = default;
};

class PreviewGridView : public Gtk::DrawingArea {
 public:
  // New parameters: the page is asked for again and the preview redrawn.
  void setStyle(const WidgetStyle& style);
  [[nodiscard]] const WidgetStyle& style() const { return style_; }

  // What the last drawing showed (tests).
  [[nodiscard]] const PreviewGridPainter::Input* lastDrawn() const { return lastDrawn_.get(); }
  [[nodiscard]] int drawCount() const { return drawCount_; }

 protected:
  PreviewGridView(PreviewGridPainter::Kind kind, double size, const WidgetStyle& style);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void requestPage();

  PreviewGridPainter::Kind kind_;
  double size_;
  WidgetStyle style_;
  GridTextLayoutCache layouts_;
  std::unique_ptr<PreviewGridPainter::Input> lastDrawn_;
  int drawCount_ = 0;
  Lifetime lifetime_;
};

}  // namespace moravin
