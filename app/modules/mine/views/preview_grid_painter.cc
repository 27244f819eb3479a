/*
 * Draws the month and week previews from an Input that is gathered beforehand. current() collects
 * the calendar page, settings, locale, palette and theme flag; paint() then works from top to
 * bottom: shadow, box, title row, weekday header, grid lines and day cells. Both kinds share this
 * path and differ in their box size, their table and the first row they show. A missing calendar
 * page is allowed: the frame is still drawn, but the cells stay empty.
 */
#include "modules/mine/views/preview_grid_painter.h"

#include <algorithm>
#include <cmath>

#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/home/views/zidevivira/zi_devivira_helper.h"
#include "modules/mine/views/preview_calendar_cell.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "utils/date_util/clock.h"

namespace moravin {

namespace {

using R = WidgetPreviewRules;

constexpr double kTitlePadding = 12;
constexpr double kIconSide = 16;

}  // namespace

WidgetPalette PreviewGridPainter::currentPalette() {
  WidgetPalette p;
  p.scaffoldBg = ZQColors::getColor("scaffoldBg");
  p.textPowerful = ZQColors::getColor("textPowerful");
  p.primary = ZQColors::getColor("primary");
  p.divider = ZQColors::getColor("divider");
  p.gray350 = ZQColors::getColor("gray_350");
  p.cellFestivalText = ZQColors::getColor("cellFestivalText");
  p.cellSolarTermsText = ZQColors::getColor("cellSolarTermsText");
  p.cardBg = ZQColors::getColor("cardBg");
  return p;
}

PreviewGridPainter::Input PreviewGridPainter::current(Kind kind, double size, Color background, Color text,
                                                      double opacity) {
  Input in;
  in.kind = kind;
  in.size = size;
  in.background = background;
  in.text = text;
  in.opacity = opacity;
  // Without the service, `page` stays empty, and the code below and paint() both check for that.
  if (const CalendarService* service = CalendarService::maybe()) in.page = service->getPageCache(0);
  if (const CalendarConfigService* config = CalendarConfigService::maybe()) {
    in.maxRow = config->maxRow();
    in.calendarTextSize = config->calendarTextSize();
    in.showHoliday = config->showHoilday();
  }
  const DateTime now = Clock::system().now();
  const std::chrono::year_month_day today = now.ymd();
  // paint() uses this key to find the row of today in a week preview.
  in.todayKey = ZqcSolarDate::makeKey(static_cast<int>(now.year()), static_cast<int>(now.month()),
                                      static_cast<int>(now.day()));
  const AppLocale locale = LanguageService::getInstance().getLocale();
  // The title follows the date of the page, and falls back to today when there is no page or it
  // has no date.
  in.title = DateFormatter::formatSkeleton("yMMM", locale, in.page && in.page->solarDate ? in.page->solarDate->toYmd()
                                                                                          : today);
  // A negative column count is treated as 0, which leaves the header without names.
  const int columns = in.page ? std::max(0, in.page->columnCount) : R::kDefaultColumns;
  for (int column = 0; column < columns; ++column) {
    // Without a page the engine's column order is not known for sure; the names still
    // follow the engine's first weekday.
    in.weekNames.push_back(CalendarStringHelper::getWeekName(column));
  }
  // Only the month preview gets this test. paint() takes a missing test as "in the month", so a
  // week that spans two months is not dimmed.
  if (kind == Kind::month) in.inMonth = [](int month) { return ZIDeviviraHelper::isCurrentMonth(0, month); };
  in.palette = currentPalette();
  in.dark = ThemeService::getInstance().isDarkMode();
  return in;
}

// A week preview has a fixed box and ignores `size`, here and in the height.
double PreviewGridPainter::boxWidth(const Input& in) { return in.kind == Kind::week ? R::kWeekWidth : in.size; }

double PreviewGridPainter::boxHeight(const Input& in) { return in.kind == Kind::week ? R::kWeekHeight : in.size; }

void PreviewGridPainter::paintShadow(cairo_t* cr, double width, double height, double radius, bool dark) {
  // Only around the box: a translucent box must not show its own shadow through it.
  cairo_save(cr);
  // The clip path holds two shapes: a rectangle reaching out by the margin and the box itself.
  // Under the even-odd rule a point inside both counts as outside, so only the frame between them
  // can be painted.
  cairo_rectangle(cr, -kShadowMargin, -kShadowMargin, width + 2 * kShadowMargin, height + 2 * kShadowMargin);
  GridShapes::roundedRect(cr, 0, 0, width, height, radius);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  GridShapes::softShadow(cr, 0, 0, width, height, radius, ZQColors::resolve("normalShadow", dark, 1), 4, 10);
  // This also brings back the caller's clip and fill rule; otherwise the box drawn next would be
  // clipped away.
  cairo_restore(cr);
}

void PreviewGridPainter::paint(cairo_t* cr, const Input& in, GridTextLayoutCache* layouts) {
  const double width = boxWidth(in);
  const double height = boxHeight(in);
  if (width <= 0 || height <= 0) return;
  const Color line = R::lineColor(in.palette, in.background, in.opacity);

  cairo_save(cr);
  // The shadow needs the area around the box, so it comes before the clip that holds everything
  // else inside the rounded corners.
  paintShadow(cr, width, height, R::kBoxRadius, in.dark);
  GridShapes::roundedRect(cr, 0, 0, width, height, R::kBoxRadius);
  cairo_clip(cr);
  GridShapes::setColor(cr, R::boxColor(in.background, in.opacity));
  cairo_paint(cr);

  // Title row.
  const GridTextLayout title(GridTextLayout::sharedContext(), {{in.title, in.text}},
                             [] {
                               TextStyle s = GridTextLayout::namedStyle("textTitle18", 14);
                               s.height = 1.2;
                               return s;
                             }(),
                             {.width = std::max(0.0, width - 2 * kTitlePadding - kIconSide - 4), .maxLines = 1,
                              .ellipsize = true});
  // The title is centred in its row by its measured height. Its width stops 4 before the icon: a
  // box 150 wide leaves 150 - 24 - 16 - 4 = 106.
  title.draw(cr, kTitlePadding, (R::kTitleHeight - title.height()) / 2);
  if (const auto icon = GridIcons::get("iconvSetting", true, static_cast<int>(kIconSide), static_cast<int>(kIconSide),
                                       in.text, in.dark)) {
    GridIcons::paint(cr, icon, std::round(width - kTitlePadding - icon->get_width()),
                     std::round((R::kTitleHeight - icon->get_height()) / 2));
  }

  // Weekday header, filled with the line colour.
  cairo_rectangle(cr, 0, R::kTitleHeight, width, R::kHeaderHeight);
  // The band is filled even when there are no weekday names.
  GridShapes::setColor(cr, line);
  cairo_fill(cr);
  const int headerColumns = static_cast<int>(in.weekNames.size());
  // The header counts its columns from the names and the table below from its own data; the two
  // line up only while these counts agree.
  const double headerWidth = R::columnWidth(width, headerColumns);
  for (int column = 0; column < headerColumns && headerWidth > 0; ++column) {
    const GridTextLayout name(GridTextLayout::sharedContext(), {{in.weekNames[column], in.text}},
                              GridTextLayout::namedStyle("textSubtitle12", 10),
                              {.width = headerWidth, .maxLines = 1, .ellipsize = true, .center = true});
    name.draw(cr, column * headerWidth, R::kTitleHeight + (R::kHeaderHeight - name.height()) / 2);
  }

  // Day table.
  const double top = R::kTitleHeight + R::kHeaderHeight;
  const bool week = in.kind == Kind::week;
  // The table gives the rows and columns to draw; the page pointer may be null here.
  const R::Table table = week ? R::weekTable(in.page.get()) : R::monthTable(in.page.get(), in.maxRow);
  // Month rows are derived from the box height and the row count, while a week row has a fixed
  // height.
  const double rowHeight = week ? R::kWeekRowHeight : R::monthRowHeight(height, table.rows);
  const double columnWidth = R::columnWidth(width, table.columns);
  if (!table.empty() && rowHeight > 0 && columnWidth > 0) {
    // Inner lines only, on the half pixel so 0.5 wide stays crisp where it can.
    cairo_set_line_width(cr, R::kLineWidth);
    GridShapes::setColor(cr, line);
    // Starting at 1 leaves out the outer edges: a table of 6 rows and 7 columns gets 5 horizontal
    // and 6 vertical lines.
    for (int row = 1; row < table.rows; ++row) {
      cairo_move_to(cr, 0, top + row * rowHeight);
      cairo_line_to(cr, width, top + row * rowHeight);
    }
    for (int column = 1; column < table.columns; ++column) {
      cairo_move_to(cr, column * columnWidth, top);
      cairo_line_to(cr, column * columnWidth, top + table.rows * rowHeight);
    }
    // All lines are collected in one path and stroked once, so a translucent line colour does not
    // add up where they cross.
    cairo_stroke(cr);

    if (in.page) {
      const PreviewCalendarCell::Style style{in.palette, in.dark, in.text, R::cellTextSizes(in.calendarTextSize),
                                             in.showHoliday};
      // A week preview starts at the row that holds today, a month preview at the top of the page.
      const int firstRow = week ? R::todayRow(in.page.get(), in.todayKey) : 0;
      for (int row = 0; row < table.rows; ++row) {
        for (int column = 0; column < table.columns; ++column) {
          // The row on the page is the drawn row plus the first one: if today is in row 3, the
          // week's row 0 reads row 3.
          const CalendarCell* cell = in.page->getCalendarCell(firstRow + row, column);
          if (!cell) continue;  // an empty box
          const bool inMonth = week || !in.inMonth || in.inMonth(cell->nMonth);
          cairo_save(cr);
          // The cell painter draws from (0, 0), so the origin moves to each cell and is restored
          // before the next; otherwise the offsets would add up.
          cairo_translate(cr, column * columnWidth, top + row * rowHeight);
          PreviewCalendarCell::draw(cr, *cell, inMonth, style, columnWidth, rowHeight, layouts);
          cairo_restore(cr);
        }
      }
    }
  }
  cairo_restore(cr);
}

}  // namespace moravin
