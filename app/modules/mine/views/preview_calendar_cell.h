// One day cell of the month and week widget previews: the caption box at the top left
// (today's disc behind it), the second line beside it and the holiday badge right of
// the cell's centre. Stateless; drawn into the preview's Cairo context. UI thread.
#pragma once

#include <cairo.h>

#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/mine/views/rules/widget_preview_rules.h"
#include "services/calendar/model/calendar_cell.h"

namespace moravin {

class PreviewCalendarCell final {
 public:
  struct Style {
    WidgetPalette palette;
    bool dark = false;
    Color text;
    WidgetPreviewRules::TextSizes sizes;
    bool showHoliday = true;
  };

  PreviewCalendarCell() = delete;

  // Draws `cell` in the box (0, 0, width, height) of `cr`; `inMonth` false dims it.
  // `layouts` may be null.
  static void draw(cairo_t* cr, const CalendarCell& cell, bool inMonth, const Style& style, double width,
                   double height, GridTextLayoutCache* layouts);
};

}  // namespace moravin
