// The application's binding to the calendar engine library: resolves each of the 23
// exports it uses by name at that entry's first call (a failed open or look-up is retried
// at the next call), copies every record out of the engine at once, and keeps engine
// calls from overlapping. One process-wide instance (shared()); tests hand it stand-in
// symbols. Any thread: every call runs under one lock, and readPage() holds it from the
// page build to the last read, so no other page build can come in between.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orlenta/orlenta_api.h"
#include "orlenta/orlenta_error.h"
#include "orlenta/orlenta_symbols.h"

namespace moravin {

// The records that cross the interface, as the engine lays them out (int32 fields, no
// gaps): solar date 16 bytes, lunar date 20, cell 32, week-number span 12.
using ZqcSolarDateRaw = CCalendarSolarDate;
using ZqcLunarDateRaw = CCalendarLunarDate;
using ZqcCellRaw = tagCalendarItem;
using ZqcWeekNumberRaw = CCalendarWeekNumberItem;

class Orlenta final {
 public:
  // A page never has more rows than this (the engine's own cap) nor more than 7 columns;
  // larger counts from the engine are cut to these.
  static constexpr int32_t kMaxRows = 50;
  static constexpr int32_t kMaxColumns = 7;
  // The engine's language numbers the application sends.
  static constexpr int32_t kLanguageChs = 1;
  static constexpr int32_t kLanguageKor = 2;
  static constexpr int32_t kLanguageUsa = 3;
  static constexpr int32_t kLanguageCht = 4;
  static constexpr int32_t kLanguageJpn = 7;  // never sent; its zone rule is the engine's

  // One built page as read right after its build.
  struct Page {
    int32_t offset = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    ZqcSolarDateRaw date{};                    // the date the page was built for
    std::vector<ZqcCellRaw> cells;             // rows x columns, row by row
    std::vector<ZqcWeekNumberRaw> weekNumbers; // one per row
  };

  explicit Orlenta(std::unique_ptr<OrlentaSymbols> symbols);
  Orlenta(const Orlenta&) = delete;
  Orlenta& operator=(const Orlenta&) = delete;

  // The process's binding, over the real library (opened at the first call).
  [[nodiscard]] static Orlenta& shared();

  // Replaces where exports come from and forgets every resolved entry and the tracked
  // time zone (tests).
  void setSymbols(std::unique_ptr<OrlentaSymbols> symbols);

  // Every entry throws OrlentaError when the library or its export is missing.
  void initCalendarLogicDt(int32_t language);
  void setWeekNumberCalcType(int32_t rule);
  void setShowMonthInterval(bool show);
  void setDispMonth(int32_t mode);
  void setMaxRow(int32_t rows);
  void setPassedWeeks(int32_t weeks);
  void setStartDayOfWeek(int32_t weekday);  // 0 = Sunday .. 6 = Saturday
  void setStartWeekNumber(int32_t number);
  void setShowBreakDayOfWeek(bool show);
  void setBreakDayOfWeek(int32_t weekday, bool isBreak);
  void gotoTodayOffset(int32_t offset);
  [[nodiscard]] int32_t getContentRows();
  [[nodiscard]] int32_t getContentColumns();
  [[nodiscard]] ZqcSolarDateRaw getContentDate();
  [[nodiscard]] ZqcCellRaw getContentItem(int32_t row, int32_t column);
  [[nodiscard]] ZqcWeekNumberRaw getWeekNumberItemWithIndex(int32_t row);
  [[nodiscard]] int32_t getCalendarWeekByColumns(int32_t column);
  // The option key copied out of the engine's buffer, which is then freed. Throws when
  // the engine gives no text.
  [[nodiscard]] std::string getConfigKey();
  [[nodiscard]] ZqcSolarDateRaw createSolarDate(int32_t year, int32_t month, int32_t day, int32_t dayOfWeek);
  [[nodiscard]] ZqcLunarDateRaw converterLunarWithDate(ZqcSolarDateRaw date);
  [[nodiscard]] int32_t check24SekkiWithDate(ZqcSolarDateRaw date);
  [[nodiscard]] int32_t checkFestivalSolarWithLang(int32_t language, ZqcSolarDateRaw date);
  [[nodiscard]] int32_t checkFestivalLunarWithLang(int32_t language, ZqcSolarDateRaw date);

  // gotoTodayOffset(offset), then rows, columns, date, every cell and every row's week
  // number, all under the lock.
  [[nodiscard]] Page readPage(int32_t offset);

  // The time zone (hours east of UTC) the engine's lunar and solar-term arithmetic works
  // in, tracked as the engine sets it: 8 after a start in chs or cht, 9 in kor; any other
  // language keeps the zone, and an unset zone is the local UTC offset in whole hours.
  // Caches of engine answers key with it.
  [[nodiscard]] int engineZone() const;

 private:
  enum Entry : int {
    kInitCalendarLogicDt,
    kSetWeekNumberCalcType,
    kSetShowMonthInterval,
    kSetDispMonth,
    kSetMaxRow,
    kSetPassedWeeks,
    kSetStartDayOfWeek,
    kSetStartWeekNumber,
    kSetShowBreakDayOfWeek,
    kSetBreakDayOfWeek,
    kGotoTodayOffset,
    kGetContentRows,
    kGetContentColumns,
    kGetContentDate,
    kGetContentItem,
    kGetWeekNumberItemWithIndex,
    kGetCalendarWeekByColumns,
    kGetConfigKey,
    kCreateSolarDate,
    kConverterLunarWithDate,
    kCheck24SekkiWithDate,
    kCheckFestivalSolarWithLang,
    kCheckFestivalLunarWithLang,
    kEntryCount
  };
  static const std::array<const char*, kEntryCount> kExportNames;
  static constexpr int kZoneUnset = 10000;

  // The resolved function of `entry`; caller holds mutex_.
  template <class Fn>
  [[nodiscard]] Fn entry(Entry which);
  [[nodiscard]] void* resolve(Entry which);

  std::recursive_mutex mutex_;
  std::unique_ptr<OrlentaSymbols> symbols_;
  std::array<void*, kEntryCount> resolved_{};
  std::atomic<int> zone_{kZoneUnset};
};

}  // namespace moravin
