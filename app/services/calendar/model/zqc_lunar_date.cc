#include "services/calendar/model/zqc_lunar_date.h"

#include <array>
#include <cstdio>

namespace moravin {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run at `at` as a number; false when it is empty or too long for an int.
bool readRun(std::string_view text, std::size_t& at, int& out) {
  constexpr std::size_t kMaxDigits = 9;
  const std::size_t start = at;
  long long value = 0;
  while (at < text.size() && isDigit(text[at])) {
    if (at - start >= kMaxDigits) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  out = static_cast<int>(value);
  return at > start;
}

// The pattern (\d+)-(\d+)-(\d+):(\d+) at `start`. A match can only begin where a digit
// run begins: starting inside a run reaches the same separator as starting at its head.
bool matchAt(std::string_view text, std::size_t start, std::array<int, 4>& out) {
  std::size_t at = start;
  const char separators[3] = {'-', '-', ':'};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!readRun(text, at, out[i])) return false;
    if (i < 3) {
      if (at >= text.size() || text[at] != separators[i]) return false;
      ++at;
    }
  }
  return true;
}

}  // namespace

ZqcLunarDate ZqcLunarDate::parseString(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) continue;
    std::array<int, 4> fields{};
    if (matchAt(text, i, fields)) return ZqcLunarDate(fields[0], fields[1], fields[2], fields[3]);
  }
  return ZqcLunarDate();
}

std::string ZqcLunarDate::makeKey(int year, int month, int day, int leap) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d:%d", year, month, day, leap);
  return buffer;
}

}  // namespace moravin
