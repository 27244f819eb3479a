// One cell of a month-grid page: the exported 32-byte cell record plus its
// accessors. A value type; copied freely.
#pragma once

#include <cstdint>
#include <string>

#include "orlenta/orlenta_api.h"

// Cell types as the exported record carries them.
enum ECalendarItem : int32_t {
  kItemNone = 1,           // no date: beyond the day list or not yet filled
  kItemBlank = 2,          // lead cell before the month, or a filler of a marker row
  kItemNormal = 3,
  kItemToday = 4,
  kItemBreakDay = 5,
  kItemBreakDayToday = 6,
  kItemMonthName = 7,      // year 0, the month that begins, day 1
};

class CCalendarItem : public tagCalendarItem {
 public:
  CCalendarItem() : tagCalendarItem{0, 0, 0, 0, -1, 0, 0, kItemNone} {}

  void SetRow(int32_t value) { row = value; }
  [[nodiscard]] int32_t GetRow() const { return row; }
  void SetColumn(int32_t value) { column = value; }
  [[nodiscard]] int32_t GetColumn() const { return column; }
  void SetType(int32_t value) { type = value; }
  [[nodiscard]] int32_t GetType() const { return type; }
  void SetWeekNumber(int32_t value) { weekNumber = value; }
  [[nodiscard]] int32_t GetWeekNumber() const { return weekNumber; }

  // Sets year, month, day and dayOfWeek.
  void Copy(const CCalendarSolarDate& date);
  void Copy(const CCalendarItem& other) { *this = other; }

  [[nodiscard]] CCalendarSolarDate GetDate() const { return {year, month, day, dayOfWeek}; }
  [[nodiscard]] const tagCalendarItem& Record() const { return *this; }
  // "(type)yyyy-MM-dd", the form the page dump prints.
  [[nodiscard]] std::string GetDay() const;
};

static_assert(sizeof(CCalendarItem) == 32, "the cell crosses the C interface as 32 bytes");
