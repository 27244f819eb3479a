// Test helper: reads the committed lunar reference tables of tests/fixtures/lunar
// (made offline by an independent implementation, China time).
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "orlenta/orlenta_api.h"
#include "support/build_dirs.h"

namespace lunar_fixture {

// A month covers the days from start up to, but not including, start + days.
struct Month {
  std::chrono::sys_days start;  // first Gregorian day of the lunar month
  int year;
  int month;
  int leap;
  int days;
};

struct Term {
  int year;
  int index;
  std::chrono::sys_days day;
};

inline std::string path(const char* name) {
  return std::string(moravin::test::sourceDir()) + "/tests/fixtures/lunar/" + name;
}

// Returns an empty list, with no error, when the file can't be opened, so callers should check the
// size.
inline std::vector<Month> months() {
  std::vector<Month> out;
  std::ifstream in(path("months.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    int y = 0, mo = 0, d = 0;
    Month m{};
    // Seven fields must be read; any other line is dropped in silence, so a damaged table shows
    // only as a shorter list.
    if (std::sscanf(line.c_str(), "%d-%d-%d %d %d %d %d", &y, &mo, &d, &m.year, &m.month, &m.leap, &m.days) != 7) {
      continue;
    }
    m.start = std::chrono::year{y} / mo / d;
    out.push_back(m);
  }
  return out;
}

inline std::vector<Term> terms() {
  std::vector<Term> out;
  std::ifstream in(path("terms.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    int y = 0, mo = 0, d = 0;
    Term t{};
    // For example, a line "2024 5 2024-03-20" gives year 2024, index 5 and that day.
    if (std::sscanf(line.c_str(), "%d %d %d-%d-%d", &t.year, &t.index, &y, &mo, &d) != 5) continue;
    t.day = std::chrono::year{y} / mo / d;
    out.push_back(t);
  }
  return out;
}

inline CCalendarSolarDate solar(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  // The weekday is a plain 0, not computed, so it must not be compared.
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), 0};
}

inline std::string text(std::chrono::sys_days day) {
  const CCalendarSolarDate s = solar(day);
  char buf[32];
  // Zero-padded to a fixed width, so the text can be matched against dates written like
  // 2024-03-20.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", s.year, s.month, s.day);
  return buf;
}

}  // namespace lunar_fixture
