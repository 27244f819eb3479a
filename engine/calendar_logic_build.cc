#include "engine/calendar_logic_build.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/calendar_platform_api.h"

namespace {

constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Non-negative remainder.
constexpr int64_t Mod7(int64_t value) { return ((value % 7) + 7) % 7; }

constexpr int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

constexpr bool IsZero(const CCalendarSolarDate& d) { return d.year == 0 && d.month == 0 && d.day == 0; }

constexpr bool SameDay(const CCalendarSolarDate& a, const CCalendarSolarDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

int32_t CCalendarLogicBuild::_GetMaxDaysOfSolarMonth(int32_t year, int32_t month) {
  if (year < 1900 || year > 2099 || month < 1 || month > 12) return -1;
  return kDaysInMonth[month - 1] + ((month == 2 && CalendarPlatformApi::IsLeapYear(year)) ? 1 : 0);
}

int32_t CCalendarLogicBuild::StartDayOfWeek() const {
  const int32_t start = config_.GetStartDayOfWeek();
  return (start >= 0 && start <= 6) ? start : 1;
}

void CCalendarLogicBuild::_BuildCalendar(int32_t year, int32_t month, int32_t day) {
  if (year == 0 && month == 0 && day == 0) {
    pagingDirection_ = kDirectionNone;
    int32_t weekday = 0;
    CalendarPlatformApi::GetTodayDate(year, month, day, weekday);
  }
  _BuildContent(year, month, day);
  _CalcRowColumnIndex();
  _CalcRowSpanByWeekNumber();
  _PaintCalendarLog();
}

CCalendarLogicBuild::DayCounts CCalendarLogicBuild::CountDays(int32_t day, int32_t daysInMonth, int32_t column,
                                                              int32_t lead) const {
  // Stored options come from settings and sync: use them clamped so that no value
  // can make a page of unbounded size, while the stored value stays as set.
  const int64_t maxRows = std::clamp(config_.GetMaxRows(), 0, kMaxRows);
  const int64_t passed = std::clamp(config_.GetPassedWeeks(), 0, kMaxPassedWeeks);
  const int64_t c = column;
  DayCounts counts;
  switch (config_.GetDispMonth()) {
    case 3:  // entire: exactly the weeks of the month, whatever the direction
      counts.before = day - 1;
      counts.after = daysInMonth - 1;
      counts.lead = lead;
      counts.trailing = 7 - Mod7(lead + day + daysInMonth - 1);
      counts.rows = static_cast<int32_t>((daysInMonth + lead + 6) / 7);
      break;
    case 1:  // floating: a fixed number of weeks around the date
      counts.rows = static_cast<int32_t>(maxRows);
      if (pagingDirection_ == kDirectionStartsAtDate) {
        counts.after = 7 * maxRows - c - 1;
        counts.lead = c;
        counts.trims = true;
      } else if (pagingDirection_ == kDirectionEndsAtDate) {
        counts.before = c + 7 * maxRows - 7;
        counts.after = 6 - c;
        counts.trims = true;
      } else {
        counts.before = 7 * passed + c;
        counts.after = 7 * std::max<int64_t>(1, maxRows - passed) - c - 1;
      }
      break;
    case 2: {  // fixing: the month from its first week, at least maxRows rows.
      // A direction left over from floating paging would leave no row count here;
      // the layout is anchored on the month, so it is laid out as without one.
      const int64_t dateRow = (day + 6 - c + 6) / 7;  // k, the date's row from 1
      counts.before = day - 1;
      counts.after = 7 * std::max<int64_t>(1, maxRows + 1 - dateRow) - c - 1;
      counts.lead = lead;
      counts.rows = static_cast<int32_t>(std::max(maxRows, dateRow));
      break;
    }
    default:
      break;
  }
  counts.before = std::max<int64_t>(0, counts.before);
  counts.after = std::max<int64_t>(0, counts.after);
  counts.rows = std::clamp(counts.rows, 0, kMaxRows);
  return counts;
}

bool CCalendarLogicBuild::_BuildContent(int32_t year, int32_t month, int32_t day) {
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  rows_.clear();
  pageDate_ = CCalendarSolarDate{year, month, day, 0};

  int32_t weekday = 0;
  CalendarPlatformApi::FixDateAndGetWeek(year, month, day, weekday);
  const int32_t daysInMonth = _GetMaxDaysOfSolarMonth(year, month);
  const int32_t column = static_cast<int32_t>(Mod7(weekday - StartDayOfWeek()));
  const int32_t lead = static_cast<int32_t>(Mod7(column - day + 1));
  const DayCounts counts = CountDays(day, daysInMonth, column, lead);

  // Without a trim only the first 7 x rows entries can reach the page (markers only
  // push entries further back), so the list stops there.
  int64_t length = counts.lead + counts.before + 1 + counts.after + counts.trailing;
  if (!counts.trims) length = std::min<int64_t>(length, 7 * int64_t{counts.rows});

  const CCalendarSolarDate date{year, month, day, weekday};
  const int64_t firstOffset = -(counts.lead + counts.before);
  const bool showInterval = config_.IsShowMonthInterval();
  std::vector<CCalendarSolarDateEx> list;
  list.reserve(static_cast<size_t>(std::max<int64_t>(length, 0)));
  for (int64_t i = 0; i < length; ++i) {
    const CCalendarSolarDate entryDate = CalendarPlatformApi::GetNewDateByOffsetDays(date, firstOffset + i);
    if (IsZero(entryDate)) break;  // outside the representable calendar: the page ends there
    CCalendarSolarDateEx entry;
    if (i < counts.lead && showInterval) {
      entry.blankDate = entryDate;
    } else {
      entry.date = entryDate;
    }
    list.push_back(entry);
  }

  std::vector<CCalendarSolarDateEx> output;
  _MakeDateListWithType(list, output, counts.before, counts.after, counts.trims);
  MakeRows(output, counts.rows);
  return true;
}

void CCalendarLogicBuild::_MakeDateListWithType(const std::vector<CCalendarSolarDateEx>& list,
                                                std::vector<CCalendarSolarDateEx>& output, int64_t before,
                                                int64_t after, bool trims) const {
  output.clear();
  output.reserve(list.size() + 7 * 8);
  const bool showInterval = config_.IsShowMonthInterval();
  bool onlyBlankLeadSoFar = true;
  for (size_t i = 0; i < list.size(); ++i) {
    const CCalendarSolarDateEx& entry = list[i];
    const bool startsMonth = entry.date.day == 1 && entry.date.year != 0;
    // A month that begins right after the blank lead cells needs no marker: the
    // blanks already set it apart.
    if (showInterval && i > 0 && startsMonth && !(output.size() < 7 && onlyBlankLeadSoFar)) {
      // Marker plus six fillers: exactly one row, so later days keep their columns.
      CCalendarSolarDateEx marker;
      marker.date = CCalendarSolarDate{0, entry.date.month, 1, 0};
      output.push_back(marker);
      output.insert(output.end(), 6, CCalendarSolarDateEx{});
    }
    output.push_back(entry);
    if (!IsZero(entry.date)) onlyBlankLeadSoFar = false;
  }

  const int64_t extra = static_cast<int64_t>(output.size()) - static_cast<int64_t>(list.size());
  if (extra <= 0 || !trims) return;
  // Markers shifted the days: drop whole rows so the page again starts or ends at
  // the date as its direction asks.
  int64_t p = 0;
  int64_t q = 0;
  for (size_t i = 0; i < output.size(); ++i) {
    if (SameDay(output[i].date, pageDate_)) {
      p = static_cast<int64_t>(i);
      q = static_cast<int64_t>(output.size() - i - 1);
      break;
    }
  }
  if (p - before > 0 && (p - before) % 7 == 0) {
    output.erase(output.begin(), output.begin() + (p - before));
  }
  if (q - after > 0 && (q - after) % 7 == 0) {
    output.erase(output.end() - (q - after), output.end());
  }
}

int32_t CCalendarLogicBuild::ShownWeekNumber(const CCalendarItem& cell, int32_t todayYear) {
  if (cell.year == 0) return -1;  // no date: blank filler, marker or empty place
  const int32_t rule = config_.GetWeekNumberCalcType();
  const int64_t n = weekNumber_.GetWeekNumber(cell.year, cell.month, cell.day, rule);
  if (n == -1) return -1;  // outside the supported years: no number, whatever the start week
  const int64_t start = config_.GetStartWeekNumber();
  if (n >= start) return SaturateToInt32(n + 1 - start);
  // Weeks counted from 1 January (rule 2 only; other unknown rules count the same
  // weeks but do not continue): the first weeks of next year continue this year's
  // count instead of restarting below the start week.
  if (int64_t{cell.year} == int64_t{todayYear} + 1 && rule == 2 && n < start - 30) {
    const int64_t weeksOfYear = weekNumber_.GetWeekNumber(cell.year, 12, 31, rule);
    return SaturateToInt32(n + weeksOfYear - start);
  }
  return static_cast<int32_t>(n);
}

void CCalendarLogicBuild::MakeRows(const std::vector<CCalendarSolarDateEx>& output, int32_t rowCount) {
  firstDayCell_ = CCalendarItem();
  lastDayCell_ = CCalendarItem();
  todayInPage_ = false;
  int32_t ty = 0;
  int32_t tm = 0;
  int32_t td = 0;
  int32_t tw = 0;
  CalendarPlatformApi::GetTodayDate(ty, tm, td, tw);

  int32_t previousWeek = 0;
  rows_.reserve(static_cast<size_t>(rowCount));
  for (int32_t r = 0; r < rowCount; ++r) {
    tagCalendarRow row;
    for (int32_t p = 0; p < 7; ++p) {
      CCalendarItem& cell = row.items[p];
      cell.SetRow(r);
      cell.SetColumn(p);
      const size_t index = static_cast<size_t>(r) * 7 + static_cast<size_t>(p);
      if (index < output.size()) {
        const CCalendarSolarDateEx& entry = output[index];
        if (entry.date.year == 0 && entry.date.day == 1) {
          cell.year = 0;
          cell.month = entry.date.month;
          cell.day = 1;
          cell.SetType(kItemMonthName);
        } else if (IsZero(entry.date)) {
          cell.year = entry.blankDate.year;
          cell.month = entry.blankDate.month;
          cell.day = entry.blankDate.day;
          cell.dayOfWeek = 0;
          cell.SetType(kItemBlank);
        } else {
          cell.Copy(entry.date);
          const bool isBreak = config_.IsBreakDayOfWeek(entry.date.dayOfWeek);
          const bool isToday = entry.date.year == ty && entry.date.month == tm && entry.date.day == td;
          cell.SetType(isBreak ? (isToday ? kItemBreakDayToday : kItemBreakDay)
                               : (isToday ? kItemToday : kItemNormal));
          if (isToday) todayInPage_ = true;
          if (firstDayCell_.GetType() == kItemNone) firstDayCell_.Copy(cell);
          lastDayCell_.Copy(cell);
        }
      }
      cell.SetWeekNumber(ShownWeekNumber(cell, ty));
    }
    row.weekNumber = previousWeek;
    for (int32_t p = 6; p >= 0; --p) {
      if (row.items[p].GetWeekNumber() != -1) {
        row.weekNumber = row.items[p].GetWeekNumber();
        break;
      }
    }
    previousWeek = row.weekNumber;
    rows_.push_back(row);
  }
}

void CCalendarLogicBuild::_CalcRowColumnIndex() {
  visibleRows_.clear();
  visibleColumns_.clear();
  const bool showAll = config_.IsShowBreakDayOfWeek();
  const int32_t start = StartDayOfWeek();
  for (int32_t p = 0; p < 7; ++p) {
    if (showAll || !config_.IsBreakDayOfWeek((start + p) % 7)) visibleColumns_.push_back(p);
  }
  const int32_t rowCount = static_cast<int32_t>(std::min<size_t>(rows_.size(), kMaxRows));
  if (rowCount == 0 || visibleColumns_.empty()) return;
  for (int32_t r = 0; r < rowCount; ++r) {
    bool visible = showAll;
    // With break-day columns hidden, a row showing only blanks in the remaining
    // columns would be an empty strip.
    for (size_t i = 0; !visible && i < visibleColumns_.size(); ++i) {
      const int32_t type = rows_[r].items[visibleColumns_[i]].GetType();
      visible = type != kItemBlank && type != kItemBreakDay && type != kItemBreakDayToday;
    }
    if (visible) visibleRows_.push_back(r);
  }
}

void CCalendarLogicBuild::_CalcRowSpanByWeekNumber() {
  spans_.clear();
  if (visibleColumns_.empty()) return;
  const int32_t start = StartDayOfWeek();
  const int32_t rule = config_.GetWeekNumberCalcType();
  const int32_t columns = static_cast<int32_t>(visibleColumns_.size());

  // First week a (its count ac), second week b (bc), cells without a week e, rows
  // covered so far. A third week number in one label counts nowhere.
  int32_t a = 0;
  int32_t ac = 0;
  int32_t b = 0;
  int32_t bc = 0;
  int32_t e = 0;
  int32_t span = 1;
  const auto emit = [&] {
    // ISO weeks with a Sunday start: a row of one Sunday and six days of the next
    // week is labelled with the week of its Monday.
    if (rule == 1 && a > 0 && start == 0 && ac == 1 && b > 0 && bc > 0) {
      a = b;
      b = 0;
    }
    spans_.push_back(tagWeekNumberSpan{a, ac, b, bc, e, span});
    a = ac = b = bc = e = 0;
    span = 1;
  };

  for (size_t i = 0; i < visibleRows_.size(); ++i) {
    const tagCalendarRow& row = rows_[visibleRows_[i]];
    for (const int32_t column : visibleColumns_) {
      const int32_t n = row.items[column].GetWeekNumber();
      if (n <= 0) {
        ++e;
      } else if (a == 0) {
        a = n;
        ++ac;
      } else {
        if (b == 0 && n != a) b = n;
        if (n == a) ++ac;
        if (n == b) ++bc;
      }
    }
    const int32_t last = row.items[visibleColumns_.back()].GetWeekNumber();
    const bool lastRow = i + 1 == visibleRows_.size();

    if (ac == columns && b == 0 && a > 0) {  // one whole week
      emit();
      continue;
    }
    if (ac == columns && e > columns && a > 0) {  // a whole week after merged empty cells
      emit();
      continue;
    }
    if (a > 0 && b > 0 && last > 0) {  // the row crosses two weeks
      if (span == 1) {
        if (b == 1) a = 1;
        emit();
      } else if (b != 1) {
        emit();
      } else {
        spans_.push_back(tagWeekNumberSpan{a, ac, 0, bc, e, 1});
        a = 1;
        b = 0;
        span = 1;
        emit();
      }
      continue;
    }
    const bool hasWeek = a > 0;
    bool doEmit = false;
    if (span > 1) {
      doEmit = true;
    } else if (lastRow) {
      if (a != 0 || spans_.empty()) {
        doEmit = true;
      } else {
        spans_.back().rowSpan += 1;  // a trailing row without weeks joins the label above
        break;
      }
    } else if (i == 0 && hasWeek && last > 0) {
      doEmit = true;
    } else if (hasWeek && start == 1) {
      doEmit = b == 53 || last > 0;
    } else {
      doEmit = b == 53;
    }
    if (doEmit) {
      emit();
    } else {
      ++span;
    }
  }
}

void CCalendarLogicBuild::_PaintCalendarLog() const {
  std::string text = "\n\n\n\n\n";
  for (const tagCalendarRow& row : rows_) {
    char head[48];
    const int length = std::snprintf(head, sizeof head, "weeknumber = %d", row.weekNumber);
    text.append(head, length > 0 ? static_cast<size_t>(length) : 0);
    for (const CCalendarItem& cell : row.items) {
      text += '\t';
      text += cell.GetDay();
    }
    text += '\n';
  }
  text += "\n\n\n\n\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}
