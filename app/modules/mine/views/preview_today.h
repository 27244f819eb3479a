// The today widget preview: today's date over the sample day text, in a widget style.
// UI thread.
#pragma once

#include "modules/mine/views/preview_card_view.h"
#include "modules/mine/views/preview_grid_view.h"

namespace moravin {

class PreviewToday final : public PreviewCardView {
 public:
  explicit PreviewToday(const WidgetStyle& style);
  void setStyle(const WidgetStyle& style);
  [[nodiscard]] const WidgetStyle& style() const { return style_; }

 private:
  WidgetStyle style_;
};

}  // namespace moravin
