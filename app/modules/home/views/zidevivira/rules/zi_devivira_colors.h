// The colours of the month grid and the day list, from the named theme colours and the
// cell's state: caption and second line, badges, entry backings, table lines, weekday
// band, list cards. Pure over a palette resolved once per drawing; any thread.
#pragma once

#include <optional>

#include "utils/color.h"

namespace moravin {

// The named colours the grid draws with, for one theme variant.
struct GridPalette {
  bool dark = false;
  Color primary;
  Color textCalendar;
  Color textLunar;
  Color cellFestivalText;
  Color cellSolarTermsText;
  Color gray100;
  Color gray800;
  Color disable;
  Color cardBg;
  Color divider;
};

class ZIDeviviraColors final {
 public:
  // Cell types and second-line kinds by their stored numbers.
  static constexpr int kNormalToday = 4;
  static constexpr int kBreakDayToday = 6;
  static constexpr int kSolarTerms = 2;
  static constexpr int kFestival = 3;

  struct Caption {
    Color caption;     // the day number
    Color secondLine;  // lunar day, week number, solar term or festivals
    bool todayBadge = false;
  };

  ZIDeviviraColors() = delete;

  // Today gets the primary badge with a white number (a rest day that is today also a white
  // second line). Days outside the page's month fade (caption 30 %, second line 50 % for a
  // festival or term, else 60 %), except today.
  [[nodiscard]] static Caption caption(const GridPalette& p, Color calendarTextColor, int cellType,
                                       int alternateType, bool isCurrentMonth);
  [[nodiscard]] static double holidayOpacity(bool isCurrentMonth) { return isCurrentMonth ? 1.0 : 0.5; }

  // The day's colour (stored blue first, already converted) at 60 %, or none.
  [[nodiscard]] static std::optional<Color> cellBackground(std::optional<Color> dayColor);
  // An entry's backing: 40 % white on a coloured day, else its text colour at 5 %.
  [[nodiscard]] static Color entryBacking(bool dayHasColor, Color textColor);

  // What an entry's text stands on in the cell of a day coloured `dayColor`, as one
  // opaque colour (the entry's backing over the day's colour over the card colour).
  [[nodiscard]] static Color entryGround(const GridPalette& p, Color dayColor);

  // Colour and strike-through of an event on one date: completion comes from the event's
  // completed dates; a completed event is half-transparent in its own colour (or
  // "disable") and struck in its colour (or "disable").
  struct EntryStyle {
    Color color;
    bool lineThrough = false;
    Color decorationColor;
  };
  [[nodiscard]] static EntryStyle eventStyle(const GridPalette& p, bool completed, std::optional<Color> markupColor,
                                             Color cellTextColor);

  // Table lines: primary at 30 % over gray_100 (light), at 20 % over 45 % black (dark).
  [[nodiscard]] static Color border(const GridPalette& p);
  // Weekday band: primary at 20 %; names in textCalendar, break days at 30 %.
  [[nodiscard]] static Color weekBand(const GridPalette& p) { return p.primary.withOpacity(0.2); }
  [[nodiscard]] static Color weekName(const GridPalette& p, bool breakDay);

  // List card and its divider, from the date's colour when it has one.
  [[nodiscard]] static Color listCard(const GridPalette& p, std::optional<Color> dayColor);
  [[nodiscard]] static Color listDivider(const GridPalette& p, std::optional<Color> dayColor);
};

}  // namespace moravin
