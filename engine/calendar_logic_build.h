// Turns one date and the grid options into a month-grid page: rows of seven cells,
// the visible rows and columns, and the week-number labels. Owned by the calendar
// logic facade, which reads the results; caller's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/calendar_config.h"
#include "engine/calendar_item.h"
#include "engine/calendar_week_number.h"
#include "orlenta/orlenta_api.h"

// One entry of the day list: the main date, and the real date of a blank lead cell
// (main date all zero then). A month-name marker has main year 0 and day 1.
struct CCalendarSolarDateEx {
  CCalendarSolarDate date{0, 0, 0, 0};
  CCalendarSolarDate blankDate{0, 0, 0, 0};
};

struct tagCalendarRow {
  int32_t weekNumber = 0;
  std::array<CCalendarItem, 7> items{};
};

// One week-number label; the exported record carries startWeek, endWeek, rowSpan.
struct tagWeekNumberSpan {
  int32_t startWeek = 0;
  int32_t startCount = 0;  // cells showing startWeek
  int32_t endWeek = 0;     // 0 when the rows show one week
  int32_t endCount = 0;
  int32_t emptyCount = 0;  // cells without a week number
  int32_t rowSpan = 0;
};

enum EPagingDirection : int32_t {
  kDirectionNone = 0,
  kDirectionEndsAtDate = 1,    // the page ends at the date (paging backwards)
  kDirectionStartsAtDate = 2,  // the page starts at the date (paging forwards)
};

class CCalendarLogicBuild {
 public:
  static constexpr int32_t kMaxRows = 50;  // a page never shows more rows
  // Enough weeks to reach from 2099 back before 1900: a larger stored value only
  // moves a page further into dates no page is built for.
  static constexpr int32_t kMaxPassedWeeks = 10'500;

  // (0, 0, 0) builds today's page and clears the paging direction. A date with the
  // year outside 1900-2099, month outside 1-12 or day outside 1-31 keeps the old
  // rows; the visible lists, labels and dump are redone in either case.
  void _BuildCalendar(int32_t year, int32_t month, int32_t day);

  // Days of the Gregorian month; -1 outside 1900-2099 or months 1-12.
  [[nodiscard]] static int32_t _GetMaxDaysOfSolarMonth(int32_t year, int32_t month);

  [[nodiscard]] CCalendarConfig& Config() { return config_; }
  [[nodiscard]] const CCalendarConfig& Config() const { return config_; }
  // The configured first weekday, any value outside 0-6 counting as Monday.
  [[nodiscard]] int32_t StartDayOfWeek() const;

  [[nodiscard]] int32_t PagingDirection() const { return pagingDirection_; }
  void SetPagingDirection(int32_t direction) { pagingDirection_ = direction; }

  [[nodiscard]] const std::vector<tagCalendarRow>& Rows() const { return rows_; }
  [[nodiscard]] const std::vector<int32_t>& VisibleRows() const { return visibleRows_; }
  [[nodiscard]] const std::vector<int32_t>& VisibleColumns() const { return visibleColumns_; }
  [[nodiscard]] const std::vector<tagWeekNumberSpan>& WeekNumberSpans() const { return spans_; }
  [[nodiscard]] CCalendarSolarDate PageDate() const { return pageDate_; }
  [[nodiscard]] const CCalendarItem& FirstDayCell() const { return firstDayCell_; }
  [[nodiscard]] const CCalendarItem& LastDayCell() const { return lastDayCell_; }
  [[nodiscard]] bool IsTodayInPage() const { return todayInPage_; }

 private:
  struct DayCounts {
    int64_t before = 0;    // B: days before the date
    int64_t after = 0;     // A: days after the date
    int64_t lead = 0;      // L: lead cells before the days
    int64_t trailing = 0;  // T
    int32_t rows = 0;
    bool trims = false;    // the direction trims the list after markers
  };

  bool _BuildContent(int32_t year, int32_t month, int32_t day);
  [[nodiscard]] DayCounts CountDays(int32_t day, int32_t daysInMonth, int32_t column, int32_t lead) const;
  void _MakeDateListWithType(const std::vector<CCalendarSolarDateEx>& list, std::vector<CCalendarSolarDateEx>& output,
                             int64_t before, int64_t after, bool trims) const;
  void MakeRows(const std::vector<CCalendarSolarDateEx>& output, int32_t rowCount);
  [[nodiscard]] int32_t ShownWeekNumber(const CCalendarItem& cell, int32_t todayYear);
  void _CalcRowColumnIndex();
  void _CalcRowSpanByWeekNumber();
  void _PaintCalendarLog() const;

  CCalendarConfig config_;
  std::vector<int32_t> visibleRows_;     // indexes into rows_, ascending, at most kMaxRows
  std::vector<int32_t> visibleColumns_;  // positions 0-6, ascending
  int32_t pagingDirection_ = kDirectionNone;
  CCalendarItem firstDayCell_;
  CCalendarItem lastDayCell_;
  std::vector<tagCalendarRow> rows_;
  std::vector<tagWeekNumberSpan> spans_;
  CCalendarSolarDate pageDate_{0, 0, 0, 0};
  bool todayInPage_ = false;
  CCalendarWeekNumber weekNumber_;
};
