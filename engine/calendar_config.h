// Display options of the month grid; owned by the grid builder, read at every build.
// Setters store values unchanged (the builder clamps what it uses). Caller's thread.
#pragma once

#include <cstdint>
#include <string>

class CCalendarConfig {
 public:
  CCalendarConfig() = default;

  [[nodiscard]] int32_t GetDispMonth() const { return dispMonth_; }
  void SetDispMonth(int32_t value) { dispMonth_ = value; }
  [[nodiscard]] int32_t GetMaxRows() const { return maxRows_; }
  void SetMaxRows(int32_t value) { maxRows_ = value; }
  [[nodiscard]] int32_t GetPassedWeeks() const { return passedWeeks_; }
  void SetPassedWeeks(int32_t value) { passedWeeks_ = value; }
  [[nodiscard]] int32_t GetStartDayOfWeek() const { return startDayOfWeek_; }
  void SetStartDayOfWeek(int32_t value) { startDayOfWeek_ = value; }
  [[nodiscard]] int32_t GetStartWeekNumber() const { return startWeekNumber_; }
  void SetStartWeekNumber(int32_t value) { startWeekNumber_ = value; }
  [[nodiscard]] bool IsHideBreakDay() const { return hideBreakDay_; }
  void SetHideBreakDay(bool value) { hideBreakDay_ = value; }
  [[nodiscard]] bool IsShowMonthInterval() const { return showMonthInterval_; }
  void SetShowMonthInterval(bool value) { showMonthInterval_ = value; }
  // weekday 0 Sunday .. 6 Saturday; any other weekday is ignored / false.
  [[nodiscard]] bool IsBreakDayOfWeek(int32_t weekday) const;
  void SetBreakDayOfWeek(int32_t weekday, bool isBreakDay);
  [[nodiscard]] bool IsShowBreakDayOfWeek() const { return showBreakDayOfWeek_; }
  void SetShowBreakDayOfWeek(bool value) { showBreakDayOfWeek_ = value; }
  [[nodiscard]] int32_t GetWeekNumberCalcType() const { return weekNumberCalcType_; }
  void SetWeekNumberCalcType(int32_t value) { weekNumberCalcType_ = value; }

  // All options in one text, e.g. "1-5-1-1-1-0-1-1-(0-0-0-0-0-1-1)-1" for the defaults.
  [[nodiscard]] std::string GetConfigKey() const;

 private:
  int32_t dispMonth_ = 1;        // EDispMonth: 1 floating, 2 fixing, 3 entire
  int32_t maxRows_ = 5;
  int32_t passedWeeks_ = 1;
  int32_t startDayOfWeek_ = 1;   // 0 Sunday .. 6 Saturday
  int32_t startWeekNumber_ = 1;
  bool hideBreakDay_ = false;    // kept and keyed only; no build reads it
  bool showMonthInterval_ = true;
  int32_t breakDays_[7] = {1, 0, 0, 0, 0, 0, 1};  // by weekday, 0 Sunday; 1 = break day
  bool showBreakDayOfWeek_ = true;
  int32_t weekNumberCalcType_ = 1;  // EWeekNumberCalc: 1 ISO 8601, else from 1 January
};
