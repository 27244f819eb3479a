/*
 * Fills a grid cell's date fields, leaving its position, type and week number alone, and formats
 * the cell as text.
 */
#include "engine/calendar_item.h"

#include <cstdio>

void CCalendarItem::Copy(const CCalendarSolarDate& date) {
  year = date.year;
  month = date.month;
  day = date.day;
  dayOfWeek = date.dayOfWeek;
}

std::string CCalendarItem::GetDay() const {
  char buffer[64];
  // A normal cell for 5 March 2024 gives "(3)2024-03-05".
  const int length = std::snprintf(buffer, sizeof buffer, "(%d)%.4d-%.2d-%.2d", type, year, month, day);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}
