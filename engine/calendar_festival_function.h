// Movable dates of the festival rules: the n-th weekday of a month, Easter Sunday
// and Good Friday. Keeps one process-wide Easter entry (the year asked last);
// engine calling thread only, under the engine's lock.
#pragma once

class CCalendarFestivalFunction {
 public:
  // Day of the month of the n-th given weekday (0 Sunday .. 6 Saturday); -1 when
  // month is outside 1-12, year outside 1900-2099 or the month has fewer.
  [[nodiscard]] int _GetDayByWeekNumberOfMonth(int year, int month, int n, int weekday) const;
  // Easter Sunday of the Gregorian calendar (anonymous computus); always true.
  bool _GetEasterDay2(int year, int* month, int* day) const;
  // Good Friday, two days before Easter Sunday; false only when an output is missing.
  bool _GetGoodFriday(int year, int* month, int* day) const;
};
