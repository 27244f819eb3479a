/*
 * Keeps one date-time as the truth and derives the wheel rows from it. A picked row goes through
 * doSelect, which rebuilds the value, cuts the day to the month and then checks the range; doShow
 * writes the value back into the picker's rows when they no longer match. initSelects has to run
 * before selections, since it finds the day column that doSelect refreshes.
 */
#include "components/picker/model/date_time_picker_adapter.h"

#include <fmt/format.h>

#include <algorithm>

#include "components/picker/model/date_picker_rules.h"
#include "components/picker/model/picker.h"

namespace moravin {

DateTimePickerAdapter::DateTimePickerAdapter(std::string daySuffix, std::string monthSuffix, DateTime value,
                                             std::string yearSuffix)
    : daySuffix_(std::move(daySuffix)),
      monthSuffix_(std::move(monthSuffix)),
      yearSuffix_(std::move(yearSuffix)),
      value_(value.isUtc() ? value.toLocal() : value) {
  // Runs after the conversion to local time, because the bounds are local too and the conversion
  // can move the value across one.
  verificationMinMaxValue();
}

void DateTimePickerAdapter::setSuffixes(std::string daySuffix, std::string monthSuffix, std::string yearSuffix) {
  daySuffix_ = std::move(daySuffix);
  monthSuffix_ = std::move(monthSuffix);
  yearSuffix_ = std::move(yearSuffix);
}

int DateTimePickerAdapter::kindIndex(Kind kind) {
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    if (kLayout[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

DateTimePickerAdapter::Kind DateTimePickerAdapter::kindOf(int column) {
  // An outside column is pulled to the nearest one, so -1 reads as the year. lengthOf and doSelect
  // therefore refuse such columns before asking.
  return kLayout[static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(kLayout.size()) - 1))];
}

// The argument order is reversed between the two functions: year first here, month first there.
int DateTimePickerAdapter::calcDateCount(int year, int month) { return DatePickerRules::getDaysInMonth(month, year); }

std::string DateTimePickerAdapter::intToStr(int n) { return n > 9 ? std::to_string(n) : "0" + std::to_string(n); }

bool DateTimePickerAdapter::verificationMinMaxValue() {
  const DateTime min = DateTime::local(kYearBegin, 1, 1);
  const DateTime max = DateTime::local(kYearEnd, 12, 31, 23, 59, 59);
  const auto ms = value_.millisecondsSinceEpoch();
  // Compared as instants in milliseconds. The upper bound ends on a whole second, so even
  // 23:59:59.500 on the last day is pulled back.
  if (ms < min.millisecondsSinceEpoch()) {
    value_ = min;
    return true;
  }
  if (ms > max.millisecondsSinceEpoch()) {
    value_ = max;
    return true;
  }
  return false;
}

int DateTimePickerAdapter::lengthOf(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  switch (kindOf(column)) {
    case Kind::year:
      return kYearEnd - kYearBegin + 1;
    case Kind::month:
      return 12;
    case Kind::day:
      // The length follows the current value, so the day wheel has 29 rows in February 2024 and 28
      // in February 2023.
      return calcDateCount(value_.year(), value_.month());
  }
  return 0;
}

void DateTimePickerAdapter::initSelects() {
  dayColumn_ = kindIndex(Kind::day);
  // Rows already present are kept; only an empty list is filled with zeros.
  if (picker && picker->selecteds.empty()) picker->selecteds.assign(kLayout.size(), 0);
}

void DateTimePickerAdapter::doShow() {
  if (!picker) return;
  auto& rows = picker->selecteds;
  rows.resize(kLayout.size(), 0);
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    switch (kLayout[i]) {
      case Kind::year:
        // Rows count from 0: 29 February 2024 becomes 124, 1, 28. The lower bound needs no check,
        // as the value is never before 1900.
        rows[i] = std::min(value_.year(), kYearEnd) - kYearBegin;
        break;
      case Kind::month:
        rows[i] = value_.month() - 1;
        break;
      case Kind::day:
        rows[i] = value_.day() - 1;
        break;
    }
  }
}

void DateTimePickerAdapter::doSelect(int column, int index) {
  if (column < 0 || column >= columnCount()) return;
  int year = value_.year();
  int month = value_.month();
  int day = value_.day();
  switch (kindOf(column)) {
    case Kind::year:
      year = kYearBegin + index;
      break;
    case Kind::month:
      month = index + 1;
      break;
    case Kind::day:
      day = index + 1;
      break;
  }
  bool dayChanged = false;
  // Cut the day before building the date. From 31 January 2024, picking February gives day 29.
  if (const int count = calcDateCount(year, month); day > count) {
    day = count;
    dayChanged = true;
  }
  // No seconds column: seconds and milliseconds go, hour and minute stay.
  value_ = DateTime::local(year, month, day, value_.hour(), value_.minute(), 0);
  // Reached with a year row outside the wheel, for instance 250, which would mean 2150 and ends at
  // the upper bound. All columns may then differ, so the whole picker is notified.
  if (verificationMinMaxValue()) {
    notifyDataChanged();
  } else if (dayChanged && dayColumn_ >= 0 && picker) {
    // The selected rows must hold the shortened day before the day column is updated, or it would
    // still point at a row that is gone.
    doShow();
    picker->updateColumn(dayColumn_);
  }
}

bool DateTimePickerAdapter::needUpdatePrev(int) const {
  // The day column stands right of year and month, so nothing to the left depends on it.
  return false;
}

std::string DateTimePickerAdapter::buildItem(int index) const {
  // The text depends on currentColumn_, so that has to name the column being built before this is
  // called.
  switch (kindOf(currentColumn_)) {
    case Kind::year:
      return std::to_string(kYearBegin + index) + yearSuffix_;
    case Kind::month:
      return std::to_string(index + 1) + monthSuffix_;
    case Kind::day:
      return std::to_string(index + 1) + daySuffix_;
  }
  return {};
}

std::string DateTimePickerAdapter::getText() const {
  // The year needs no padding, since the range keeps it at four digits.
  return fmt::format("{}-{}-{} {}:{}:{}.{:03d}", value_.year(), intToStr(value_.month()), intToStr(value_.day()),
                     intToStr(value_.hour()), intToStr(value_.minute()), intToStr(value_.second()),
                     value_.millisecond());
}

}  // namespace moravin
