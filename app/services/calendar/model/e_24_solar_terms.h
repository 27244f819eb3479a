// The 24 solar terms as the engine numbers them (0 = the term at 285 degrees, early
// January); none (-1) when a date has no term. Pure values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class E24SolarTerms : int {
  none = -1,
  minorClod = 0,
  majorCold = 1,
  startOfSpring = 2,
  rainWater = 3,
  awakeningOfInsects = 4,
  vernalEquinox = 5,
  clearAndBright = 6,
  grainRain = 7,
  startOfSummer = 8,
  grainFull = 9,
  grainInEar = 10,
  summerSolstice = 11,
  minorHeat = 12,
  majorHeat = 13,
  startOfAutumn = 14,
  limitOfHeat = 15,
  whiteDew = 16,
  autumnalEquinox = 17,
  coldNew = 18,
  frostDescent = 19,
  startOfWinter = 20,
  minorSnow = 21,
  majorSnow = 22,
  winterSolstice = 23,
};

template <>
[[nodiscard]] inline std::optional<E24SolarTerms> getByValue<E24SolarTerms>(int value) {
  if (value < -1 || value > 23) return std::nullopt;
  return static_cast<E24SolarTerms>(value);
}

}  // namespace moravin
