// Which festival falls on a Gregorian date in one of the ten calendar languages,
// by the solar and by the lunar date; one code per date and kind, 0 for none.
// Belongs to the calendar logic, through which lunar dates are converted (and
// memoised). Engine calling thread only, under the engine's lock.
#pragma once

#include <cstdint>

#include "engine/calendar_festival_function.h"
#include "orlenta/orlenta_api.h"

class CCalendarLogic;

// Calendar languages of the engine.
enum class ELanguage : int32_t { chs = 1, kor = 2, usa = 3, cht = 4, rus = 5, deu = 6, jpn = 7, eng = 8, vit = 9, tha = 10 };

// 0 none; 1000-1017 several languages; 2000-2006 Chinese; 3000-3006 Korean;
// 4000-4004 American; 5000-5013 Japanese; 6000-6002 Vietnamese.
using EFestivalSolar = int32_t;
// 0 none; 20000-20010 and 20012.
using EFestivalLunar = int32_t;

class CCalendarFestival : public CCalendarFestivalFunction {
 public:
  // logic may be null: lunar rules then see an all-zero lunar date.
  explicit CCalendarFestival(CCalendarLogic* logic);

  // The language's own rules first, then the common rules.
  [[nodiscard]] EFestivalSolar GetFestivalBySolar(int32_t language, CCalendarSolarDate date) const;
  // Only chs, kor, cht and vit have lunar rules; a leap month has none.
  [[nodiscard]] EFestivalLunar GetFestivalByLunar(int32_t language, CCalendarSolarDate date) const;

  [[nodiscard]] EFestivalSolar _GetFestivalBySolarChs(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarKor(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarUsa(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarCht(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarRus(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarDeu(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarJpn(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarEng(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarVit(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetFestivalBySolarTha(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalSolar _GetCommonFestivalBySolar(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalLunar _GetFestivalByLunarChs(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalLunar _GetFestivalByLunarKor(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalLunar _GetFestivalByLunarCht(CCalendarSolarDate date) const;
  [[nodiscard]] EFestivalLunar _GetFestivalByLunarVit(CCalendarSolarDate date) const;
  // The date's lunar date through the logic; all zeros without one.
  [[nodiscard]] CCalendarLunarDate _GetLunarDate(CCalendarSolarDate date) const;

  // A solar rule: a fixed month and day (nth 0) or the nth weekday of the month.
  struct SolarRule {
    int32_t month;
    int32_t day;
    int32_t nth;
    int32_t weekday;
    EFestivalSolar code;
  };
  // A lunar rule on a month and day; a day of 0 stands for the last day of
  // month 12 (the eve of the new year).
  struct LunarRule {
    int32_t month;
    int32_t day;
    EFestivalLunar code;
  };

 private:
  template <size_t N>
  [[nodiscard]] EFestivalSolar matchSolar(const SolarRule (&rules)[N], CCalendarSolarDate date) const;
  template <size_t N>
  [[nodiscard]] EFestivalLunar matchLunar(const LunarRule (&rules)[N], CCalendarSolarDate date) const;
  [[nodiscard]] bool isNewYearsEve(CCalendarSolarDate date) const;

  CCalendarLogic* logic_;
};
