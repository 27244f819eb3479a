// The engine object: paging over the grid builder, the page queries, and the four
// memoised look-ups (lunar date, solar term, solar and lunar festival). One
// instance per process (zqc_logic_dt); not thread-safe, the exported functions
// serialise every call with one process-wide mutex.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/calendar_day_memo.h"
#include "engine/calendar_festival.h"
#include "engine/calendar_item.h"
#include "engine/calendar_logic_build.h"
#include "engine/calendar_lunar_solar_terms.h"
#include "orlenta/orlenta_api.h"

class CCalendarLogic {
 public:
  CCalendarLogic() = default;
  CCalendarLogic(const CCalendarLogic&) = delete;
  CCalendarLogic& operator=(const CCalendarLogic&) = delete;

  // Paging: each ends in exactly one build of the builder.
  // Sets the time zone for the language (chs/cht 8, kor/jpn 9, others keep it), then
  // builds today's page.
  void InitCalendarLogic(int32_t language);
  // Rebuilds the page's own date while that is still today, else today's page.
  void Build();
  void GotoToday();
  void GotoPreviousPage();
  void GotoNextPage();
  // The page of that date, ending at it (before the page) or starting at it (after).
  void GotoSpecifiedDate(int32_t year, int32_t month, int32_t day);
  // The page offset pages from today's page: months in the entire and fixing layouts
  // (a fixing page built on its month's last day, so it shows the whole month), else
  // offset x rows x 7 days. Writes one trace line to standard output.
  void GotoTodayOffsetMonth(int32_t offset);

  // Page queries over the last build; rows and columns are visible indexes.
  [[nodiscard]] int32_t GetContentRows() const;
  [[nodiscard]] int32_t GetContentColumns() const;
  // The default cell (type 1, week -1) outside the visible counts.
  [[nodiscard]] CCalendarItem GetContentItem(int32_t row, int32_t column) const;
  // Weekday 0-6 shown in a visible column; -1 for a column that is not visible.
  [[nodiscard]] int32_t GetCalendarWeekByColumns(int32_t column) const;
  [[nodiscard]] int32_t GetWeekNumberCount() const;
  // All zero outside 0 .. count - 1.
  [[nodiscard]] tagWeekNumberSpan GetWeekNumberItem(int32_t index) const;
  [[nodiscard]] CCalendarSolarDate GetContentDate() const;
  [[nodiscard]] CCalendarSolarDate GetToday() const;
  [[nodiscard]] bool IsTodayInBoard() const;

  // Look-ups. Each resolves an unset time zone first (the lunar and solar-term
  // arithmetic works in it), then answers from its memo cache or computes once.
  // Cache keys carry the zone, so a language switch never meets an answer
  // computed at another offset; the caches are never emptied.
  [[nodiscard]] CCalendarLunarDate ConverterLunar(CCalendarSolarDate date);
  [[nodiscard]] int32_t Check24Sekki(CCalendarSolarDate date);
  [[nodiscard]] int32_t CheckFestivalSolar(int32_t language, CCalendarSolarDate date);
  [[nodiscard]] int32_t CheckFestivalLunar(int32_t language, CCalendarSolarDate date);
  // Entries held by the four look-up caches together.
  [[nodiscard]] size_t LookupCacheEntries() const;

  [[nodiscard]] CCalendarLogicBuild& Builder() { return builder_; }
  [[nodiscard]] const CCalendarLogicBuild& Builder() const { return builder_; }
  [[nodiscard]] CCalendarConfig& Config() { return builder_.Config(); }

 private:
  CCalendarLogicBuild builder_;
  // Lunar date and term: every page and every pass over the years asks them for
  // each day, so they are kept by offset and date in year blocks.
  CCalendarDayMemo<CCalendarLunarDate> lunarCache_;
  CCalendarDayMemo<ESolarKyureki24> solarTermCache_;
  // Keys "<zone>/(<language>)-(yyyy-MM-dd)".
  std::map<std::string, EFestivalSolar> solarFestivalCache_;
  std::map<std::string, EFestivalLunar> lunarFestivalCache_;
  CCalendarFestival festival_{this};  // its lunar rules convert through ConverterLunar
  CCalendarLunarSolarTerms solarTerms_;
};
