// GridSettings::read(), apart from the rest so that drawing code links without the
// settings service.
#include "init/constants.h"
#include "modules/home/views/zidevivira/grid_settings.h"
#include "res/theme/theme_service.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

// Starts from the member defaults, lays the theme and the display scales over them, and lets the
// calendar service override the rest. The theme state is fetched once, so palette and dark flag
// belong to the same reading.
GridSettings GridSettings::read() {
  const ThemeState theme = ThemeService::getInstance().state();
  GridSettings s;
  s.palette = paletteOf(theme.dark, theme.themeColor);
  s.calendarTextColor = s.palette.textCalendar;
  s.cellTextColor = s.palette.textCalendar;
  s.scale = scaleFactor;
  s.textScale = Constants::textScaler();
  const CalendarConfigService* config = CalendarConfigService::maybe();
  // Without the calendar service the result is still complete: theme palette, scales and text
  // colours are already set, and the other fields keep their member defaults.
  if (config == nullptr) return s;
  s.hideMonthInterval = config->hideMonthInterval();
  s.showTableBorder = config->showTableBorder();
  s.calendarTextSize = config->calendarTextSize();
  s.calendarTextBold = config->calendarTextBold();
  // Replaces the theme's text colour assigned above.
  s.calendarTextColor = config->calendarTextColor();
  s.cellShowIndex = config->cellShowIndex();
  s.cellFullDisplay = config->cellFullDisplay();
  s.cellTextSize = config->cellTextSize();
  s.cellTextColor = config->cellTextColor();
  s.showEventIcon = config->showEventIcon();
  s.showHoliday = config->showHoilday();
  s.autoSize = config->autoSize();
  return s;
}

}  // namespace moravin
