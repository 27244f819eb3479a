// The week widget preview: a 340 x 155 box with today's week of the grid page that holds
// today. UI thread.
#pragma once

#include "modules/mine/views/preview_grid_view.h"

namespace moravin {

class PreviewWeek final : public PreviewGridView {
 public:
  explicit PreviewWeek(const WidgetStyle& style)
      : PreviewGridView(PreviewGridPainter::Kind::week, WidgetPreviewRules::kWeekWidth, style) {}
};

}  // namespace moravin
