// The solar festivals as the engine codes them, grouped by the languages that keep them
// (1000s common, 2000s Chinese, 3000s Korean, 4000s American); none (0) for a day
// without one. Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class EFestivalSolar : int {
  none = 0,
  commonNewYear = 1000,
  commonWomensDay = 1001,
  commonFoolsDay = 1002,
  commonWorldHealthDay = 1003,
  commonEarthDay = 1004,
  commonWorkersDay = 1005,
  commonChildrensDay = 1006,
  commonNoTobaccoDay = 1007,
  commonHallowmas = 1008,
  commonThanksgivingDay = 1009,
  commonChristmasEve = 1010,
  commonChristmas = 1011,
  commonNewYearsEve = 1012,
  chsChtKorArborDay = 1013,
  chsChtValentinesDay = 1014,
  chsChtMothersDay = 1015,
  chsChtFathersDay = 1016,
  chsChtTeachersDay = 1017,
  chs315 = 2000,
  chsQingNianJie = 2001,
  chsPartyBuildingDay = 2002,
  chsArmysDay = 2003,
  chsNationalDay = 2004,
  cht_2_28 = 2005,
  chtTwNationalDay = 2006,
  korS0301 = 3000,
  korS0505 = 3001,
  korS0606 = 3002,
  korS0815 = 3003,
  korS1003 = 3004,
  korS1009 = 3005,
  korS1225 = 3006,
  usaIndependenceDay = 4000,
  usaMartinLutherKingDay = 4001,
  usaLabourDay = 4002,
  usaEasterDay = 4003,
  usaGoodFriday = 4004,
};

template <>
[[nodiscard]] inline std::optional<EFestivalSolar> getByValue<EFestivalSolar>(int value) {
  const bool member = value == 0 || (value >= 1000 && value <= 1017) || (value >= 2000 && value <= 2006) ||
                      (value >= 3000 && value <= 3006) || (value >= 4000 && value <= 4004);
  if (!member) return std::nullopt;
  return static_cast<EFestivalSolar>(value);
}

}  // namespace moravin
