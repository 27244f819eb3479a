/*
 * Finds the festival code of a Gregorian date by scanning constant rule tables, one set for solar
 * dates and one for lunar dates. The solar look-up tries the language's table, or the coded
 * American rules, and turns to the common table only on 0. The lunar look-up first converts the
 * date through the calendar logic and has no common table behind it. Within a table the first
 * matching rule wins, so order counts if two rules can meet on one day.
 */
#include "engine/calendar_festival.h"

#include "engine/calendar_logic.h"
#include "engine/calendar_platform_api.h"

namespace {

// Weekdays count from Sunday as 0 and are compared with the dayOfWeek the calendar reports.
constexpr int32_t kSunday = 0;
constexpr int32_t kMonday = 1;
constexpr int32_t kThursday = 4;
constexpr int32_t kSaturday = 6;

using SolarRule = CCalendarFestival::SolarRule;
using LunarRule = CCalendarFestival::LunarRule;

// Fields are month, day, nth, weekday and code. {5, 4, 0, 0, 2001} is 4 May; {5, 0, 2, kSunday,
// 1015} is the second Sunday of May, where the day field is not read.
constexpr SolarRule kChsRules[] = {
    {5, 4, 0, 0, 2001},  {5, 0, 2, kSunday, 1015}, {6, 1, 0, 0, 1006},   {6, 0, 3, kSunday, 1016},
    {2, 14, 0, 0, 1014}, {3, 12, 0, 0, 1013},      {3, 15, 0, 0, 2000},  {7, 1, 0, 0, 2002},
    {8, 1, 0, 0, 2003},  {9, 10, 0, 0, 1017},      {10, 1, 0, 0, 2004},
};
// 25 December has its own code 3006 here, which hides the common 1011 for this language.
constexpr SolarRule kKorRules[] = {
    {3, 1, 0, 0, 3000},  {4, 5, 0, 0, 1013},  {5, 5, 0, 0, 3001},   {6, 6, 0, 0, 3002},
    {8, 15, 0, 0, 3003}, {10, 3, 0, 0, 3004}, {10, 9, 0, 0, 3005},  {12, 25, 0, 0, 3006},
};
constexpr SolarRule kChtRules[] = {
    {5, 0, 2, kSunday, 1015}, {2, 14, 0, 0, 1014}, {2, 28, 0, 0, 2005}, {3, 12, 0, 0, 1013},
    {4, 4, 0, 0, 1006},       {8, 8, 0, 0, 1016},  {9, 28, 0, 0, 1017}, {10, 10, 0, 0, 2006},
};
constexpr SolarRule kRusRules[] = {{6, 1, 0, 0, 1006}};
// Codes need not be unique: both dates give 1006, so a code cannot be turned back into a date.
constexpr SolarRule kDeuRules[] = {{6, 1, 0, 0, 1006}, {9, 20, 0, 0, 1006}};
// 1 January gives 5000 here instead of the common 1000. The second-Monday rule for January gives
// 5001 on 8 January 2024.
constexpr SolarRule kJpnRules[] = {
    {1, 1, 0, 0, 5000},         {1, 0, 2, kMonday, 5001},  {2, 11, 0, 0, 5002},  {3, 3, 0, 0, 5003},
    {4, 29, 0, 0, 5004},        {5, 3, 0, 0, 5005},        {5, 4, 0, 0, 5006},   {5, 5, 0, 0, 5007},
    {7, 0, 3, kMonday, 5008},   {9, 0, 3, kMonday, 5009},  {10, 0, 2, kMonday, 5010},
    {11, 3, 0, 0, 5011},        {11, 23, 0, 0, 5012},      {12, 23, 0, 0, 5013},
};
constexpr SolarRule kEngRules[] = {{7, 14, 0, 0, 1006}};
// The 1 January entry has the same code as the common table, so it changes only what a direct call
// of the Vit look-up returns.
constexpr SolarRule kVitRules[] = {
    {1, 1, 0, 0, 1000}, {4, 30, 0, 0, 6000}, {5, 19, 0, 0, 6001}, {6, 1, 0, 0, 1006}, {9, 2, 0, 0, 6002},
};
constexpr SolarRule kThaRules[] = {{1, 0, 2, kSaturday, 1006}};
// Reached when the language's own rules give 0. The fourth Thursday of November is 28 November in
// 2024, code 1009.
constexpr SolarRule kCommonRules[] = {
    {1, 1, 0, 0, 1000},   {3, 8, 0, 0, 1001},   {4, 1, 0, 0, 1002},          {4, 7, 0, 0, 1003},
    {4, 22, 0, 0, 1004},  {5, 1, 0, 0, 1005},   {5, 31, 0, 0, 1007},         {10, 31, 0, 0, 1008},
    {11, 0, 4, kThursday, 1009}, {12, 24, 0, 0, 1010}, {12, 25, 0, 0, 1011}, {12, 31, 0, 0, 1012},
};

// Lunar days count from 1, so 0 is free to serve as a marker.
constexpr int32_t kEve = 0;  // last day of month 12, whatever its length
constexpr LunarRule kChsLunar[] = {
    {1, 1, 20000}, {1, 15, 20001}, {5, 5, 20002},  {7, 7, 20003},   {7, 15, 20004},
    {8, 15, 20005}, {9, 9, 20006}, {12, 8, 20007}, {12, 23, 20008}, {12, kEve, 20009},
};
constexpr LunarRule kKorLunar[] = {{4, 8, 20010}, {8, 15, 20005}, {1, 1, 20000}};
// Same as the Chs table but without 12/23.
constexpr LunarRule kChtLunar[] = {
    {1, 1, 20000},  {1, 15, 20001}, {5, 5, 20002},  {7, 7, 20003},  {7, 15, 20004},
    {8, 15, 20005}, {9, 9, 20006},  {12, 8, 20007}, {12, kEve, 20009},
};
// The only table with 3/10, code 20012; 7/7, 12/8 and 12/23 are absent.
constexpr LunarRule kVitLunar[] = {
    {1, 1, 20000},  {1, 15, 20001}, {3, 10, 20012}, {5, 5, 20002},     {7, 15, 20004},
    {8, 15, 20005}, {9, 9, 20006},  {12, kEve, 20009},
};

}  // namespace

CCalendarFestival::CCalendarFestival(CCalendarLogic* logic) : logic_(logic) {}

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count to update.
template <size_t N>
EFestivalSolar CCalendarFestival::matchSolar(const SolarRule (&rules)[N], CCalendarSolarDate date) const {
  for (const SolarRule& r : rules) {
    // Checked first, so the day-by-day weekday search runs only for rules of the date's own month.
    if (r.month != date.month) continue;
    // For 12 May 2024 in the Chs table, the second-Sunday rule yields 12 and so code 1015. Outside
    // 1900-2099 the search gives -1, which leaves only the fixed dates to match.
    const int32_t day = r.nth == 0 ? r.day : _GetDayByWeekNumberOfMonth(date.year, r.month, r.nth, r.weekday);
    if (day == date.day) return r.code;  // an unfound n-th weekday (-1) never matches
  }
  return 0;
}

template <size_t N>
EFestivalLunar CCalendarFestival::matchLunar(const LunarRule (&rules)[N], CCalendarSolarDate date) const {
  const CCalendarLunarDate lunar = _GetLunarDate(date);
  // A leap month carries the number of the month before it, so without this test its festivals
  // would come twice in a year.
  if (lunar.isLeap) return 0;
  for (const LunarRule& r : rules) {
    if (r.month != lunar.month) continue;
    // The eve has no fixed day number: it was 12/30 on 9 February 2024 but 12/29 on 28 January
    // 2025.
    if (r.day == kEve ? isNewYearsEve(date) : r.day == lunar.day) return r.code;
  }
  return 0;
}

// Asks whether tomorrow is lunar 1/1, which avoids having to know the length of month 12. It costs
// a second lunar conversion.
bool CCalendarFestival::isNewYearsEve(CCalendarSolarDate date) const {
  const CCalendarSolarDate next = CalendarPlatformApi::GetNewDateByOffsetDays(date, 1);
  const CCalendarLunarDate lunar = _GetLunarDate(next);
  return lunar.month == 1 && lunar.day == 1;
}

CCalendarLunarDate CCalendarFestival::_GetLunarDate(CCalendarSolarDate date) const {
  // No rule has month 0, so without a logic every lunar look-up ends in 0.
  if (!logic_) return CCalendarLunarDate{};
  return logic_->ConverterLunar(date);
}

EFestivalSolar CCalendarFestival::_GetFestivalBySolarChs(CCalendarSolarDate date) const {
  return matchSolar(kChsRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarKor(CCalendarSolarDate date) const {
  return matchSolar(kKorRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarCht(CCalendarSolarDate date) const {
  return matchSolar(kChtRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarRus(CCalendarSolarDate date) const {
  return matchSolar(kRusRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarDeu(CCalendarSolarDate date) const {
  return matchSolar(kDeuRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarJpn(CCalendarSolarDate date) const {
  return matchSolar(kJpnRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarEng(CCalendarSolarDate date) const {
  return matchSolar(kEngRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarVit(CCalendarSolarDate date) const {
  return matchSolar(kVitRules, date);
}
EFestivalSolar CCalendarFestival::_GetFestivalBySolarTha(CCalendarSolarDate date) const {
  return matchSolar(kThaRules, date);
}
EFestivalSolar CCalendarFestival::_GetCommonFestivalBySolar(CCalendarSolarDate date) const {
  return matchSolar(kCommonRules, date);
}

// Rules held in code, because Easter and Good Friday fit neither form of table rule. A result of 0
// still lets the common rules apply in GetFestivalBySolar.
EFestivalSolar CCalendarFestival::_GetFestivalBySolarUsa(CCalendarSolarDate date) const {
  if (date.month == 7 && date.day == 4) return 4000;
  // September, June and January have their own rule and no Easter test.
  switch (date.month) {
    case 9:
      // The first Monday, for example 2 September 2024. These cases return at once even without a
      // match, which loses nothing: Easter falls between 22 March and 25 April.
      return _GetDayByWeekNumberOfMonth(date.year, 9, 1, kMonday) == date.day ? 4002 : 0;
    case 6:
      return _GetDayByWeekNumberOfMonth(date.year, 6, 1, kSunday) == date.day ? 1006 : 0;
    case 1:
      return _GetDayByWeekNumberOfMonth(date.year, 1, 3, kMonday) == date.day ? 4001 : 0;
    default:
      break;
  }
  int month = 0;
  int day = 0;
  // In 2024 Easter is 31 March and gives 4003, while 29 March gives 4004 through the next test.
  if (_GetEasterDay2(date.year, &month, &day) && month == date.month && day == date.day) return 4003;
  if (_GetGoodFriday(date.year, &month, &day) && month == date.month && day == date.day) return 4004;
  return 0;
}

EFestivalLunar CCalendarFestival::_GetFestivalByLunarChs(CCalendarSolarDate date) const {
  return matchLunar(kChsLunar, date);
}
EFestivalLunar CCalendarFestival::_GetFestivalByLunarKor(CCalendarSolarDate date) const {
  return matchLunar(kKorLunar, date);
}
EFestivalLunar CCalendarFestival::_GetFestivalByLunarCht(CCalendarSolarDate date) const {
  return matchLunar(kChtLunar, date);
}
EFestivalLunar CCalendarFestival::_GetFestivalByLunarVit(CCalendarSolarDate date) const {
  return matchLunar(kVitLunar, date);
}

EFestivalSolar CCalendarFestival::GetFestivalBySolar(int32_t language, CCalendarSolarDate date) const {
  EFestivalSolar code = 0;
  // The enum has a fixed underlying type, so casting an unknown number is well defined; it matches
  // no case and only the common rules apply.
  switch (static_cast<ELanguage>(language)) {
    case ELanguage::chs: code = _GetFestivalBySolarChs(date); break;
    case ELanguage::kor: code = _GetFestivalBySolarKor(date); break;
    case ELanguage::usa: code = _GetFestivalBySolarUsa(date); break;
    case ELanguage::cht: code = _GetFestivalBySolarCht(date); break;
    case ELanguage::rus: code = _GetFestivalBySolarRus(date); break;
    case ELanguage::deu: code = _GetFestivalBySolarDeu(date); break;
    case ELanguage::jpn: code = _GetFestivalBySolarJpn(date); break;
    case ELanguage::eng: code = _GetFestivalBySolarEng(date); break;
    case ELanguage::vit: code = _GetFestivalBySolarVit(date); break;
    case ELanguage::tha: code = _GetFestivalBySolarTha(date); break;
  }
  // A language's own code hides the common one: 25 December is 3006 for kor but 1011 for chs.
  return code != 0 ? code : _GetCommonFestivalBySolar(date);
}

EFestivalLunar CCalendarFestival::GetFestivalByLunar(int32_t language, CCalendarSolarDate date) const {
  switch (static_cast<ELanguage>(language)) {
    case ELanguage::chs: return _GetFestivalByLunarChs(date);
    case ELanguage::kor: return _GetFestivalByLunarKor(date);
    case ELanguage::cht: return _GetFestivalByLunarCht(date);
    case ELanguage::vit: return _GetFestivalByLunarVit(date);
    // Covers the languages without lunar rules as well as unknown language numbers.
    default: return 0;
  }
}
