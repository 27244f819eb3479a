// What the desktop-widget previews draw, decided apart from the drawing: box and table
// sizes, the day-cell text sizes and colours, today's mark, the holiday badge and its
// place, the grid's line colour, and which visible row of the grid page is today's.
// Pure over values and a built page; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "services/calendar/calendar_page_cache.h"
#include "services/calendar/model/e_alternate_type.h"
#include "services/calendar/model/e_cell_type.h"
#include "utils/color.h"

namespace moravin {

// The named theme colours the previews draw with, resolved once per drawing.
struct WidgetPalette {
  Color scaffoldBg;
  Color textPowerful;
  Color primary;
  Color divider;
  Color gray350;
  Color cellFestivalText;
  Color cellSolarTermsText;
  Color cardBg;
};

class WidgetPreviewRules final {
 public:
  // Logical px, never scaled: a widget keeps its size whatever the desktop's scale.
  static constexpr double kTitleHeight = 30;
  static constexpr double kHeaderHeight = 25;
  static constexpr double kWeekWidth = 340;
  static constexpr double kWeekRowHeight = 100;
  static constexpr double kWeekHeight = kTitleHeight + kHeaderHeight + kWeekRowHeight;  // 155
  static constexpr double kBoxRadius = 15;
  static constexpr double kTableRadius = 10;  // lower corners of the day table
  static constexpr double kLineWidth = 0.5;
  static constexpr double kSmallBoxSide = 150;  // today, countdown and countdown-list previews
  static constexpr double kMaxCaptionSize = 11;
  static constexpr double kMinTextSize = 5;
  static constexpr int kDefaultColumns = 7;  // header width while the page is not built

  struct TextSizes {
    double caption = 0;     // F
    double secondLine = 0;  // F - 3
  };
  // F = min(calendarTextSize, 11), second line F - 3, neither below 5.
  [[nodiscard]] static TextSizes cellTextSizes(int calendarTextSize);

  // The caption box is a square of side F + 6 at the cell's top left; today's disc in it
  // has radius F / 2 + 3.
  [[nodiscard]] static double captionBoxSide(double captionSize) { return captionSize + 6; }
  [[nodiscard]] static double todayRadius(double captionSize) { return captionSize / 2 + 3; }

  // The largest size from `size` down to kMinTextSize, in steps of 0.5, whose text
  // `measure` says is at most `maxWidth` wide; kMinTextSize when none fits.
  [[nodiscard]] static double shrinkToFit(double size, double maxWidth, const std::function<double(double)>& measure);

  struct Table {
    int rows = 0;
    int columns = 0;
    [[nodiscard]] bool empty() const { return rows < 1 || columns < 1; }
  };
  // The month table: the page's rows and columns, or `maxRow` rows of 7 while no page is
  // built. A count below 1 leaves the table empty.
  [[nodiscard]] static Table monthTable(const CalendarPageCache* page, int maxRow);
  // The week table: one row of the page's columns (7 while no page is built); empty when
  // the page has no row or no column.
  [[nodiscard]] static Table weekTable(const CalendarPageCache* page);
  // (size - title - header) / rows, or 0 for an empty table or a box too small.
  [[nodiscard]] static double monthRowHeight(double size, int rows);
  // `width` shared by the columns; 0 for none.
  [[nodiscard]] static double columnWidth(double width, int columns);

  // The visible row of the page whose cell carries `todayKey` ("yyyy-MM-dd"), or 0 when no
  // visible cell does or there is no page. Cells number their rows among every row the
  // engine built, hidden ones included, so the cell's own row cannot be used.
  [[nodiscard]] static int todayRow(const CalendarPageCache* page, std::string_view todayKey);

  // Box fill: the background with alpha = opacity.
  [[nodiscard]] static Color boxColor(Color background, double opacity) { return background.withOpacity(opacity); }
  // Header and grid lines: "divider" on the theme's own background, else the background
  // at alpha 0.8 over "gray_350"; then alpha = opacity.
  [[nodiscard]] static Color lineColor(const WidgetPalette& p, Color background, double opacity);

  struct CellLook {
    Color caption;
    Color secondLine;
    bool todayMark = false;      // a disc in the theme's "primary" behind the caption
    double badgeOpacity = 1;
  };
  // `inMonth` is false only for a neighbouring month's day in the entire display mode.
  [[nodiscard]] static CellLook cellLook(const WidgetPalette& p, Color text, ECellType type, EAlternateType alternate,
                                         bool inMonth);

  // The badge image key of a holiday type while badges are shown: rest day "calendarXiu",
  // working day "calendarBan"; none otherwise.
  [[nodiscard]] static std::optional<std::string_view> badgeImage(int holidayType, bool showHoliday);
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  // The badge's 12 x 12 box: its left edge 9 right of the cell's centre line, 3 below the
  // cell's top; the picture inside it is 9 high.
  [[nodiscard]] static Rect badgeBox(double cellWidth) { return {cellWidth / 2 + 9, 3, 12, 12}; }
  static constexpr double kBadgePictureHeight = 9;
};

}  // namespace moravin
