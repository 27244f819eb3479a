// Test helpers: fix the engine's "today" through its clock hook and print a page
// compactly ("4/10*" today, "6/1#" break day, "(5/31)"
// blank lead cell, "M5" month marker, "_" filler, "." no date).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/calendar_logic.h"
#include "engine/calendar_platform_api.h"

namespace engine_test {

inline std::time_t g_fixedNow = 0;
inline std::time_t FixedNow() { return g_fixedNow; }

// Sets today to local noon of the date for as long as the guard lives.
class TodayGuard {
 public:
  TodayGuard(int year, int month, int day) {
    Set(year, month, day);
    CalendarPlatformApi::SetNowSource(&FixedNow);
  }
  ~TodayGuard() { CalendarPlatformApi::SetNowSource(nullptr); }
  TodayGuard(const TodayGuard&) = delete;
  TodayGuard& operator=(const TodayGuard&) = delete;

  static void Set(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    g_fixedNow = std::mktime(&local);
  }
};

// Swallows the page dumps written while it lives (gtest's capture; not nestable).
// Failure messages land in the same stream, so a failed test gets it all on stderr.
class QuietStdout {
 public:
  QuietStdout() { testing::internal::CaptureStdout(); }
  ~QuietStdout() {
    const std::string out = testing::internal::GetCapturedStdout();
    if (testing::Test::HasFailure()) std::fputs(out.c_str(), stderr);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;
};

inline std::string CellText(const tagCalendarItem& cell) {
  const std::string date = std::to_string(cell.month) + "/" + std::to_string(cell.day);
  switch (cell.type) {
    case 2:
      return cell.year == 0 ? "_" : "(" + date + ")";
    case 3:
      return date;
    case 4:
      return date + "*";
    case 5:
      return date + "#";
    case 6:
      return date + "*#";
    case 7:
      return "M" + std::to_string(cell.month);
    default:
      return ".";
  }
}

// One visible row as text, cells separated by blanks.
inline std::string RowText(const CCalendarLogic& logic, int row) {
  std::string text;
  for (int column = 0; column < logic.GetContentColumns(); ++column) {
    if (column > 0) text += ' ';
    text += CellText(logic.GetContentItem(row, column));
  }
  return text;
}

// Week-number labels as "start-end:span" separated by blanks ("16:1 18:2").
inline std::string LabelText(const CCalendarLogic& logic) {
  std::string text;
  for (int i = 0; i < logic.GetWeekNumberCount(); ++i) {
    const tagWeekNumberSpan span = logic.GetWeekNumberItem(i);
    if (i > 0) text += ' ';
    text += std::to_string(span.startWeek);
    if (span.endWeek != 0) text += "-" + std::to_string(span.endWeek);
    text += ":" + std::to_string(span.rowSpan);
  }
  return text;
}

}  // namespace engine_test
