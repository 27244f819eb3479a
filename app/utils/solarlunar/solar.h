// A Gregorian date as the table-based lunar converter reads and writes it.
// Plain mutable value owned by whoever made it; no validation beyond the text form.
#pragma once

#include <string>

namespace moravin {

class Solar {
 public:
  Solar() = default;
  Solar(int year, int month, int day);

  // There is no year 0: storing it gives -1 (1 BC).
  void setSolarYear(int year) { solarYear_ = year == 0 ? -1 : year; }
  void setSolarMonth(int month) { solarMonth_ = month; }
  void setSolarDay(int day) { solarDay_ = day; }
  [[nodiscard]] int solarYear() const { return solarYear_; }
  [[nodiscard]] int solarMonth() const { return solarMonth_; }
  [[nodiscard]] int solarDay() const { return solarDay_; }

  // Chinese text such as 公元2024年3月5日; a month or day out of range is written 非法日期
  // in its place (公元2024年非法日期5日).
  [[nodiscard]] std::string toString() const;

  friend bool operator==(const Solar&, const Solar&) = default;

 private:
  int solarYear_ = -1;
  int solarMonth_ = 0;
  int solarDay_ = 0;
};

}  // namespace moravin
