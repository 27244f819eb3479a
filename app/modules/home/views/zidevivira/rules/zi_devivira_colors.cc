/*
 * Derives the colours of the grid and the day list from a palette, the day's own colour and the
 * state of a cell or entry. The functions keep no state, and where a day colour is optional, its
 * absence selects the plain theme look. entryGround() stacks the results of cellBackground() and
 * entryBacking(), so it follows any change made to them.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"

namespace moravin {

namespace {
constexpr Color kWhite{0xFFFFFFFF};
constexpr Color kBlack{0xFF000000};
}  // namespace

// Later rules override earlier ones: the plain colours come first, then the festival or solar term
// colour for the second line, then today, then the fading of other months.
ZIDeviviraColors::Caption ZIDeviviraColors::caption(const GridPalette& p, Color calendarTextColor, int cellType,
                                                    int alternateType, bool isCurrentMonth) {
  Caption c{calendarTextColor, p.textLunar, false};
  if (alternateType == kFestival) c.secondLine = p.cellFestivalText;
  if (alternateType == kSolarTerms) c.secondLine = p.cellSolarTermsText;
  const bool today = cellType == kNormalToday || cellType == kBreakDayToday;
  if (today) {
    c.todayBadge = true;
    c.caption = kWhite;
    // The badge sits behind the day number only; the second line stands on the cell,
    // where white would vanish in the light theme: it takes the badge's colour instead.
    if (cellType == kBreakDayToday) c.secondLine = p.primary;
    // Returning here keeps today at full strength even when the cell belongs to a neighbouring
    // month.
    return c;
  }
  if (!isCurrentMonth) {
    c.caption = c.caption.withOpacity(0.3);
    // Tested before fading because a festival or solar term line gets 0.5, while a plain lunar
    // line gets 0.6.
    const bool marked = alternateType == kFestival || alternateType == kSolarTerms;
    c.secondLine = c.secondLine.withOpacity(marked ? 0.5 : 0.6);
  }
  return c;
}

std::optional<Color> ZIDeviviraColors::cellBackground(std::optional<Color> dayColor) {
  if (!dayColor) return std::nullopt;
  return dayColor->withOpacity(0.6);
}

Color ZIDeviviraColors::entryBacking(bool dayHasColor, Color textColor) {
  return dayHasColor ? kWhite.withOpacity(0.4) : textColor.withOpacity(0.05);
}

// Works from the bottom up: the card colour made opaque, the day colour at 0.6, then white at 0.4.
// The dereference is valid because a day colour is always passed, and the empty Color is ignored
// when the day has a colour.
Color ZIDeviviraColors::entryGround(const GridPalette& p, Color dayColor) {
  const Color cell = Color::alphaBlend(*cellBackground(dayColor), p.cardBg.withAlpha(0xFF));
  return Color::alphaBlend(entryBacking(true, Color{}), cell);
}

ZIDeviviraColors::EntryStyle ZIDeviviraColors::eventStyle(const GridPalette& p, bool completed,
                                                          std::optional<Color> markupColor, Color cellTextColor) {
  // An open entry uses its markup colour, or the cell's text colour without one. A completed entry
  // with markup fades the text to 0.5 but keeps the full colour as the last value; without markup
  // both are the disabled colour.
  if (!completed) {
    const Color c = markupColor.value_or(cellTextColor);
    return {c, false, c};
  }
  if (markupColor) return {markupColor->withOpacity(0.5), true, *markupColor};
  return {p.disable, true, p.disable};
}

Color ZIDeviviraColors::border(const GridPalette& p) {
  if (p.dark) return Color::alphaBlend(p.primary.withOpacity(0.2), kBlack.withOpacity(0.45));
  return Color::alphaBlend(p.primary.withOpacity(0.3), p.gray100);
}

Color ZIDeviviraColors::weekName(const GridPalette& p, bool breakDay) {
  return breakDay ? p.textCalendar.withOpacity(0.3) : p.textCalendar;
}

Color ZIDeviviraColors::listCard(const GridPalette& p, std::optional<Color> dayColor) {
  return dayColor ? dayColor->withOpacity(0.5) : p.cardBg;
}

// On a coloured day the divider is mostly the day colour, at 0.9 over half-opaque gray800, so it
// stays close to the card's hue.
Color ZIDeviviraColors::listDivider(const GridPalette& p, std::optional<Color> dayColor) {
  if (!dayColor) return p.divider;
  return Color::alphaBlend(dayColor->withOpacity(0.9), p.gray800.withOpacity(0.5));
}

}  // namespace moravin
