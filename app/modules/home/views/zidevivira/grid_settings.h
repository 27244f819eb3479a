// What the month grid and the day list draw with, read once per build: the calendar and
// cell settings, the display scale and the resolved theme colours. Plain value; read()
// takes the settings service and the theme of the running application (UI thread; it
// lives in its own source so that drawing code can be used without the services).
#pragma once

#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"
#include "utils/color.h"

namespace moravin {

struct GridSettings {
  bool hideMonthInterval = false;
  bool showTableBorder = true;
  double calendarTextSize = 15;
  bool calendarTextBold = false;
  Color calendarTextColor{0xFF000000};
  bool cellShowIndex = false;
  bool cellFullDisplay = false;
  double cellTextSize = 14;
  Color cellTextColor{0xFF000000};
  bool showEventIcon = true;
  bool showHoliday = true;
  bool autoSize = true;
  double scale = 1;      // sizes called scaled
  double textScale = 1;  // font sizes
  GridPalette palette;

  // The running application's settings and theme.
  [[nodiscard]] static GridSettings read();
  // The default settings in a theme variant (previews, tests, benchmarks).
  [[nodiscard]] static GridSettings defaults(bool dark);
  // The named colours of a theme variant (theme colour 1..8).
  [[nodiscard]] static GridPalette paletteOf(bool dark, int themeColor);
};

}  // namespace moravin
