/*
 * Resolves colour names into a palette for one theme variant and theme colour, and builds on it a
 * set of default settings that needs no running service.
 */
#include "modules/home/views/zidevivira/grid_settings.h"

#include "res/theme/zq_colors.h"

namespace moravin {

GridPalette GridSettings::paletteOf(bool dark, int themeColor) {
  const auto c = [&](std::string_view name) { return ZQColors::resolve(name, dark, themeColor); };
  GridPalette p;
  p.dark = dark;
  p.primary = c("primary");
  p.textCalendar = c("textCalendar");
  p.textLunar = c("textLunar");
  p.cellFestivalText = c("cellFestivalText");
  p.cellSolarTermsText = c("cellSolarTermsText");
  p.gray100 = c("gray_100");
  p.gray800 = c("gray_800");
  p.disable = c("disable");
  p.cardBg = c("cardBg");
  p.divider = c("divider");
  return p;
}

GridSettings GridSettings::defaults(bool dark) {
  GridSettings s;
  s.palette = paletteOf(dark, 1);
  // Both text colours are taken from the palette because their member default is opaque black in
  // either variant.
  s.calendarTextColor = s.palette.textCalendar;
  s.cellTextColor = s.palette.textCalendar;
  return s;
}

}  // namespace moravin
