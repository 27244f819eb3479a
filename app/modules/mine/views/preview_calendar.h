// The month widget preview: a square box of `size` with the month page that holds today.
// UI thread.
#pragma once

#include "modules/mine/views/preview_grid_view.h"

namespace moravin {

class PreviewCalendar final : public PreviewGridView {
 public:
  PreviewCalendar(double size, const WidgetStyle& style)
      : PreviewGridView(PreviewGridPainter::Kind::month, size, style) {}
};

}  // namespace moravin
