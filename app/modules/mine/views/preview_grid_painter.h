// Draws the month and week widget previews: the rounded box with its shadow, the title
// row (month and year, settings icon), the weekday header and the day table of the grid
// page that holds today. What it draws is gathered first (current()), so the same
// drawing serves the screen and an off-screen surface. UI thread.
#pragma once

#include <cairo.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/mine/views/rules/widget_preview_rules.h"
#include "services/calendar/calendar_page_cache.h"

namespace moravin {

class PreviewGridPainter final {
 public:
  enum class Kind { month, week };
  // Room around the box for its shadow, on every side.
  static constexpr double kShadowMargin = 12;

  struct Input {
    Kind kind = Kind::month;
    double size = 340;  // month: the side of the square box; week: ignored (340 x 155)
    Color background;
    Color text;
    double opacity = 0.9;
    std::shared_ptr<const CalendarPageCache> page;  // page 0, or none while not built
    int maxRow = 5;
    int calendarTextSize = 15;
    bool showHoliday = true;
    std::string todayKey;                 // "yyyy-MM-dd"
    std::string title;                    // "yMMM" of the page's date (of today without a page)
    std::vector<std::string> weekNames;   // one per header column
    std::function<bool(int month)> inMonth;  // month preview: the neighbouring-month test
    WidgetPalette palette;
    bool dark = false;
  };

  PreviewGridPainter() = delete;

  // The input of now: page 0 of the calendar service, the settings, today's date, the
  // interface locale and the theme.
  [[nodiscard]] static Input current(Kind kind, double size, Color background, Color text, double opacity);
  // The theme colours the previews draw with, read now.
  [[nodiscard]] static WidgetPalette currentPalette();

  [[nodiscard]] static double boxWidth(const Input& in);
  [[nodiscard]] static double boxHeight(const Input& in);

  // Draws the box with its top-left corner at (0, 0); the shadow reaches kShadowMargin
  // beyond it. `layouts` may be null.
  static void paint(cairo_t* cr, const Input& in, GridTextLayoutCache* layouts = nullptr);
  // The soft box shadow of every preview: the theme's "normalShadow", offset (0, 4),
  // blur 10, in layers.
  static void paintShadow(cairo_t* cr, double width, double height, double radius, bool dark);
};

}  // namespace moravin
