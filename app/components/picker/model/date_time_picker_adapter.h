// The year, month and day wheels of the date sheet over one local date-time: the value
// stays within 1900-01-01 00:00:00 .. 2100-12-31 23:59:59 and its day within its month,
// and a change of year or month re-lays the day wheel. Only this column layout (7) is
// offered; the program opens no other. UI thread.
#pragma once

#include <array>
#include <string>

#include "components/picker/model/picker_adapter.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class DateTimePickerAdapter final : public PickerAdapter {
 public:
  enum class Kind { year = 0, month = 1, day = 2 };
  static constexpr int kType = 7;
  static constexpr int kYearBegin = 1900;
  static constexpr int kYearEnd = 2100;

  // `value` is clamped to the range at once. Suffixes are appended to the row texts.
  DateTimePickerAdapter(std::string daySuffix, std::string monthSuffix, DateTime value, std::string yearSuffix);

  [[nodiscard]] const DateTime& value() const { return value_; }
  // New suffixes (the language changed); the rows read them from the next build on.
  void setSuffixes(std::string daySuffix, std::string monthSuffix, std::string yearSuffix);
  [[nodiscard]] int type() const { return kType; }
  [[nodiscard]] int firstYear() const { return kYearBegin; }
  [[nodiscard]] int dayColumn() const { return dayColumn_; }

  [[nodiscard]] int getLength() const override { return lengthOf(currentColumn_); }
  [[nodiscard]] int lengthOf(int column) const override;
  [[nodiscard]] int columnCount() const override { return static_cast<int>(kLayout.size()); }
  void initSelects() override;
  void doShow() override;
  void doSelect(int column, int index) override;
  [[nodiscard]] bool needUpdatePrev(int column) const override;
  [[nodiscard]] std::string buildItem(int index) const override;
  [[nodiscard]] bool isYearColumn(int column) const override { return kindOf(column) == Kind::year; }

  // The one-element list of the picked value.
  [[nodiscard]] DateTime getSelectedValue() const { return value_; }
  // "2024-02-29 08:30:00.000".
  [[nodiscard]] std::string getText() const;

  // Days of a month in the Gregorian calendar.
  [[nodiscard]] static int calcDateCount(int year, int month);
  // Two digits: "00" .. "09", then the plain number.
  [[nodiscard]] static std::string intToStr(int n);

 private:
  static constexpr std::array<Kind, 3> kLayout{Kind::year, Kind::month, Kind::day};
  [[nodiscard]] static int kindIndex(Kind kind);
  [[nodiscard]] static Kind kindOf(int column);
  // Clamps the value to the range; true when it changed it.
  bool verificationMinMaxValue();

  std::string daySuffix_;
  std::string monthSuffix_;
  std::string yearSuffix_;
  DateTime value_;
  int dayColumn_ = -1;
};

}  // namespace moravin
