/*
 * Turns a page, the palette and the settings into the sizes, colours and row numbers of a preview,
 * keeping no state between calls. Without a page the tables fall back to default columns and
 * today's row to 0. Row heights and column widths come out as 0 when there is nothing to divide,
 * so a caller never meets a division by zero or a negative length.
 */
#include "modules/mine/views/rules/widget_preview_rules.h"

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {
constexpr Color kWhite{0xFFFFFFFF};
constexpr double kShrinkStep = 0.5;
}  // namespace

WidgetPreviewRules::TextSizes WidgetPreviewRules::cellTextSizes(int calendarTextSize) {
  // A setting of 15 gives 11 and 8; a setting of 7 gives 7 and 5, because 7 - 3 = 4 is raised to
  // the minimum.
  const double caption = std::max(kMinTextSize, std::min<double>(calendarTextSize, kMaxCaptionSize));
  return {caption, std::max(kMinTextSize, caption - 3)};
}

double WidgetPreviewRules::shrinkToFit(double size, double maxWidth, const std::function<double(double)>& measure) {
  // At most (11 - 5) / 0.5 + 1 = 13 measures for the sizes a preview uses.
  for (double s = size; s >= kMinTextSize; s -= kShrinkStep) {
    if (measure(s) <= maxWidth) return s;
  }
  // Also reached without measuring when the size starts below the minimum, so the result can
  // exceed the size passed in, and the text may still be wider than maxWidth.
  return kMinTextSize;
}

WidgetPreviewRules::Table WidgetPreviewRules::monthTable(const CalendarPageCache* page, int maxRow) {
  if (!page) return {std::max(0, maxRow), kDefaultColumns};
  return {std::max(0, page->rowCount), std::max(0, page->columnCount)};
}

WidgetPreviewRules::Table WidgetPreviewRules::weekTable(const CalendarPageCache* page) {
  if (!page) return {1, kDefaultColumns};
  if (page->rowCount < 1 || page->columnCount < 1) return {0, std::max(0, page->columnCount)};
  return {1, page->columnCount};
}

double WidgetPreviewRules::monthRowHeight(double size, int rows) {
  // A box of 340 leaves 340 - 30 - 25 = 285, so five rows are 57 high each.
  const double space = size - kTitleHeight - kHeaderHeight;
  if (rows < 1 || space <= 0) return 0;
  return space / rows;
}

double WidgetPreviewRules::columnWidth(double width, int columns) {
  if (columns < 1 || width <= 0) return 0;
  return width / columns;
}

int WidgetPreviewRules::todayRow(const CalendarPageCache* page, std::string_view todayKey) {
  if (!page) return 0;
  for (int row = 0; row < page->rowCount; ++row) {
    for (int column = 0; column < page->columnCount; ++column) {
      const CalendarCell* cell = page->getCalendarCell(row, column);
      if (cell && cell->make() == todayKey) return row;
    }
  }
  return 0;
}

Color WidgetPreviewRules::lineColor(const WidgetPalette& p, Color background, double opacity) {
  const Color line = background == p.scaffoldBg ? p.divider : Color::alphaBlend(background.withOpacity(0.8), p.gray350);
  return line.withOpacity(opacity);
}

WidgetPreviewRules::CellLook WidgetPreviewRules::cellLook(const WidgetPalette& p, Color text, ECellType type,
                                                          EAlternateType alternate, bool inMonth) {
  CellLook look{text, text.withOpacity(0.6)};
  if (alternate == EAlternateType::festival) look.secondLine = p.cellFestivalText;
  if (alternate == EAlternateType::solarTerms) look.secondLine = p.cellSolarTermsText;
  // Both today types count, so a day off that is today keeps its mark.
  if (type == ECellType::normalToday || type == ECellType::breakDayToday) {
    look.todayMark = true;
    look.caption = kWhite;
  }
  if (!inMonth) {
    // This must follow today's white caption, which would otherwise overwrite the fade. The second
    // line keeps its colour, and a today mark stays set.
    look.caption = look.caption.withOpacity(0.5);
    look.badgeOpacity = 0.5;
  }
  return look;
}

std::optional<std::string_view> WidgetPreviewRules::badgeImage(int holidayType, bool showHoliday) {
  // The keys are string literals, so the returned views stay valid without an owner.
  if (!showHoliday) return std::nullopt;
  if (holidayType == 1) return "calendarXiu";
  if (holidayType == 2) return "calendarBan";
  return std::nullopt;
}

}  // namespace moravin
