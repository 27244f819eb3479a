// A stand-in for the calendar engine library: the 23 exports the application binds, as
// plain C functions over one scripted engine, reachable by export name. Today, the grid
// options, pages, solar terms and festivals are set by the test; lunar dates come from
// the table-based converter. Every call is counted and logged in order. Header-only so
// that each test links it against its own libraries. One instance at a time; a test that
// makes one installs it with `Orlenta::shared().setSymbols(fake.symbols())` (or uses
// ScopedFakeOrlenta).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orlenta/orlenta.h"
#include "orlenta/orlenta_api.h"
#include "orlenta/orlenta_symbols.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin::test {

// The exports are static functions that find their state through instance(). Setters only store an
// option; InitCalendarLogicDt and GotoTodayOffset build `current`, and the GetContent functions
// read from it. A changed option therefore shows in the cells only after the next build.
class FakeOrlenta {
 public:
  // A scripted page has to fill every part a test reads: the exports check each vector's own
  // bounds and derive nothing from the others.
  struct Page {
    CCalendarSolarDate date{};
    int32_t columns = 7;
    std::vector<std::vector<tagCalendarItem>> rows;
    std::vector<CCalendarWeekNumberItem> weekNumbers;  // one per row
    std::vector<int32_t> columnWeekdays;                // weekday of each visible column
  };

  // Grid options as the engine keeps them (engine defaults).
  int32_t weekRule = 1;
  // Goes into optionKey() only, as do weekRule and startWeekNumber; generate() builds the same
  // cells whatever these three hold.
  bool showMonthInterval = true;
  // 3 selects whole months in generate(); any other value selects pages of weeks.
  int32_t dispMonth = 1;
  // Both the height of a week page and the step between pages: with 5 rows, offset 1 lies 35 days
  // on. Whole-month pages work out their own height.
  int32_t maxRow = 5;
  // Weeks shown above the week that holds the page's date; with 1, that date is in the second row.
  int32_t passedWeeks = 1;
  // Keep it within 0 to 6, since generate() derives column weekdays and array indexes from it.
  int32_t startDay = 1;  // 0 = Sunday
  int32_t startWeekNumber = 1;
  // When false, weekdays marked in breakDays lose their column altogether.
  bool showBreakDays = true;
  // Also decides the item type of a day, even while the break columns are shown.
  bool breakDays[7] = {true, false, false, false, false, false, true};  // by engine weekday

  // Fixed, so pages do not depend on the machine's clock. It is read when a page is built.
  std::chrono::year_month_day today{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{7}};
  // Pages by offset that replace the generated ones.
  std::map<int32_t, Page> scriptedPages;
  // Solar terms by "yyyy-MM-dd"; festivals by language and "yyyy-MM-dd".
  std::map<std::string, int32_t> solarTerms;
  std::map<std::pair<int32_t, std::string>, int32_t> solarFestivals;
  // Keyed by the solar date too: the lunar check looks up the date it was handed without
  // converting it.
  std::map<std::pair<int32_t, std::string>, int32_t> lunarFestivals;
  bool configKeyIsNull = false;
  // Runs inside GotoTodayOffset, before the page is built (re-entrant callers).
  std::function<void(int32_t)> onGotoTodayOffset;

  // Exports that are "missing" from the library, and how often each was looked up.
  std::set<std::string> missingExports;
  // Missing exports are counted as well, and clearLog() leaves these counts alone.
  std::map<std::string, int> lookups;
  // How often each export was called, and every call with its arguments, in order.
  std::map<std::string, int> calls;
  // CreateSolarDate, ConverterLunarWithDate, Check24SekkiWithDate and the two festival checks
  // appear in `calls` only.
  std::vector<std::string> log;

  // Has no rows until the first build, so GetContentRows() answers 0 before it.
  Page current;  // the page of the last build

  FakeOrlenta() { instance() = this; }
  ~FakeOrlenta() {
    // Only the registered fake takes itself out, so an older one destroyed late does not
    // unregister its successor.
    if (instance() == this) instance() = nullptr;
  }
  // instance() holds an address, and a copy would never be registered under its own.
  FakeOrlenta(const FakeOrlenta&) = delete;
  FakeOrlenta& operator=(const FakeOrlenta&) = delete;

  // Returns a reference so that the constructor and destructor can assign to it. The static local
  // of an inline member is one variable for all sources of a program that include this header.
  static FakeOrlenta*& instance() {
    static FakeOrlenta* current = nullptr;
    return current;
  }

  // Symbols for the binding; they answer for whichever fake is alive.
  [[nodiscard]] std::unique_ptr<OrlentaSymbols> symbols();

  // Calls of `name` logged since the last clearLog(), e.g. "SetBreakDayOfWeek(6,1)".
  [[nodiscard]] std::vector<std::string> logOf(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      // The opening parenthesis is part of the match, so asking for "SetStartDay" does not return
      // "SetStartDayOfWeek(1)".
      if (line.compare(0, name.size() + 1, name + "(") == 0) out.push_back(line);
    }
    return out;
  }
  void clearLog() {
    log.clear();
    calls.clear();
  }

  // The form used by the term and festival maps, zero-padded: 2024, 3, 7 gives "2024-03-07". Three
  // ints of up to 11 characters, two dashes and the terminator need 36 bytes at most.
  [[nodiscard]] static std::string key(int32_t y, int32_t m, int32_t d) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
  }
  // The defaults give "1-5-1-1-1-1-1-1-(1-0-0-0-0-0-1)-0". Neither today nor the page offset is
  // part of it, so pages of different offsets share a key.
  [[nodiscard]] std::string optionKey() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%d-%d-%d-%d-%d-%d-%d-%d-(%d-%d-%d-%d-%d-%d-%d)-%d", weekRule,
                  maxRow, passedWeeks, startDay, startWeekNumber, showMonthInterval ? 1 : 0, showBreakDays ? 1 : 0,
                  dispMonth, breakDays[0], breakDays[1], breakDays[2], breakDays[3], breakDays[4], breakDays[5],
                  breakDays[6], 0);
    return buffer;
  }

  // The page the fake engine builds for `offset`: entire mode (3) shows today's month
  // moved by offset months; the other modes maxRow weeks around today + offset pages.
  [[nodiscard]] Page generate(int32_t offset) const {
    using namespace std::chrono;
    Page page;
    // Walks the week from startDay and keeps the visible days. Monday start with breaks hidden
    // leaves weekdays 1 to 5, hence five columns.
    for (int32_t i = 0; i < 7; ++i) {
      const int32_t weekday = (startDay + i) % 7;
      if (showBreakDays || !breakDays[weekday]) page.columnWeekdays.push_back(weekday);
    }
    page.columns = static_cast<int32_t>(page.columnWeekdays.size());
    sys_days first;
    int32_t rows = 0;
    year_month shown = today.year() / today.month();
    sys_days date;
    if (dispMonth == 3) {
      shown += months{offset};
      const day last = (shown.year() / shown.month() / std::chrono::last).day();
      // The day is cut to the month's length: from 31 January 2024, offset 1 gives 29 February.
      date = sys_days{shown.year() / shown.month() / std::min(today.day(), last)};
      const sys_days monthStart{shown.year() / shown.month() / day{1}};
      // Backs up to the start of the week. March 2024 begins on a Friday, so with a Monday start
      // the page begins 4 days earlier, on 26 February.
      first = monthStart - days{(weekday{monthStart}.c_encoding() - startDay + 7) % 7};
      const sys_days monthEnd{shown.year() / shown.month() / last};
      // Counts weeks from the first cell through the month's last day: 26 February to 31 March is
      // 34 days, and 34 / 7 + 1 gives 5 rows.
      rows = static_cast<int32_t>((monthEnd - first).count() / 7 + 1);
    } else {
      // Widened before multiplying, so a large offset does not overflow 32 bits.
      date = sys_days{today} + days{int64_t{offset} * maxRow * 7};
      // With the defaults, Thursday 7 March goes back 3 days to Monday the 4th, then one passed
      // week to 26 February.
      first = date - days{(weekday{date}.c_encoding() - startDay + 7) % 7} - weeks{passedWeeks};
      rows = maxRow;
    }
    const year_month_day dateYmd{date};
    page.date = {static_cast<int32_t>(dateYmd.year()), static_cast<int32_t>(unsigned(dateYmd.month())),
                 static_cast<int32_t>(unsigned(dateYmd.day())), static_cast<int32_t>(weekday{date}.c_encoding())};
    for (int32_t r = 0; r < rows; ++r) {
      std::vector<tagCalendarItem> row;
      int32_t weekNo = 0;
      for (int32_t c = 0; c < page.columns; ++c) {
        // Distance in days from the row's start, which differs from c once break columns are
        // hidden: with a Sunday start, the first visible column is Monday and its shift is 1.
        const int32_t shift = (page.columnWeekdays[c] - startDay + 7) % 7;
        const sys_days d = first + days{r * 7 + shift};
        const year_month_day ymd{d};
        const int32_t wd = static_cast<int32_t>(weekday{d}.c_encoding());
        // Overwritten by each cell, so the row's number is that of its last visible day. In a row
        // from Sunday 3 to Saturday 9 March 2024 the Sunday is in week 9, but the row gets 10.
        weekNo = isoWeek(d);
        // 3 is a working day and 5 a break day; today adds one, giving 4 or 6.
        int32_t type = breakDays[wd] ? 5 : 3;
        if (d == sys_days{today}) type += 1;
        // Comes last because it overrides the rest: on a month page, a day of a neighbouring month
        // is 2 even if it is today.
        if (dispMonth == 3 && (ymd.year() / ymd.month()) != shown) type = 2;
        row.push_back({static_cast<int32_t>(ymd.year()), static_cast<int32_t>(unsigned(ymd.month())),
                       static_cast<int32_t>(unsigned(ymd.day())), wd, weekNo, r, c, type});
      }
      page.rows.push_back(std::move(row));
      page.weekNumbers.push_back({weekNo, 0, 1});
    }
    return page;
  }

  [[nodiscard]] static int32_t isoWeek(std::chrono::sys_days d) {
    using namespace std::chrono;
    // An ISO week belongs to the year of its Thursday. Monday 30 December 2024 moves to 2 January
    // 2025, so it is in week 1. Sunday encodes as 7 and moves back.
    const sys_days thursday = d - days{(weekday{d}.iso_encoding() - 4)};
    const year y = year_month_day{thursday}.year();
    return static_cast<int32_t>((thursday - sys_days{y / January / 1}).count() / 7 + 1);
  }

  // --- the exports ---
  void record(const std::string& name, const std::string& args) {
    ++calls[name];
    log.push_back(name + "(" + args + ")");
  }
  // Needs a live fake: a pointer bound earlier can still be called after the fake is gone, and
  // would then dereference null.
  static FakeOrlenta& self() { return *instance(); }
  static std::string dateArgs(CCalendarSolarDate d) { return key(d.year, d.month, d.day); }

  static int32_t InitCalendarLogicDt(int32_t language) {
    self().record("InitCalendarLogicDt", std::to_string(language));
    // Always generated; a page scripted for offset 0 is used by GotoTodayOffset(0) only.
    self().current = self().generate(0);
    return language;
  }
  static void SetWeekNumberCalcType(int32_t v) { self().record("SetWeekNumberCalcType", std::to_string(v)); self().weekRule = v; }
  static void SetShowMonthInterval(bool v) { self().record("SetShowMonthInterval", std::to_string(v)); self().showMonthInterval = v; }
  static void SetDispMonth(int32_t v) { self().record("SetDispMonth", std::to_string(v)); self().dispMonth = v; }
  static void SetMaxRow(int32_t v) { self().record("SetMaxRow", std::to_string(v)); self().maxRow = v; }
  static void SetPassedWeeks(int32_t v) { self().record("SetPassedWeeks", std::to_string(v)); self().passedWeeks = v; }
  static void SetStartDayOfWeek(int32_t v) { self().record("SetStartDayOfWeek", std::to_string(v)); self().startDay = v; }
  static void SetStartWeekNumber(int32_t v) { self().record("SetStartWeekNumber", std::to_string(v)); self().startWeekNumber = v; }
  static void SetShowBreakDayOfWeek(bool v) { self().record("SetShowBreakDayOfWeek", std::to_string(v)); self().showBreakDays = v; }
  static void SetBreakDayOfWeek(int32_t weekday, bool v) {
    self().record("SetBreakDayOfWeek", std::to_string(weekday) + "," + std::to_string(v));
    // A weekday outside the array is logged but changes nothing.
    if (weekday >= 0 && weekday < 7) self().breakDays[weekday] = v;
  }
  static int32_t GotoTodayOffset(int32_t offset) {
    self().record("GotoTodayOffset", std::to_string(offset));
    // Runs after the call is logged and before scriptedPages is searched, so it may change options
    // or pages for this very build. If it calls GotoTodayOffset itself, the outer call's page is
    // the one that remains.
    if (self().onGotoTodayOffset) self().onGotoTodayOffset(offset);
    const auto it = self().scriptedPages.find(offset);
    // A scripted page is copied, so later edits to it need another call to show.
    self().current = it != self().scriptedPages.end() ? it->second : self().generate(offset);
    return offset;
  }
  static int32_t GetContentRows() {
    self().record("GetContentRows", "");
    return static_cast<int32_t>(self().current.rows.size());
  }
  static int32_t GetContentColumns() {
    self().record("GetContentColumns", "");
    return self().current.rows.empty() ? 0 : self().current.columns;
  }
  static CCalendarSolarDate GetContentDate() {
    self().record("GetContentDate", "");
    return self().current.date;
  }
  static tagCalendarItem GetContentItem(int32_t row, int32_t column) {
    self().record("GetContentItem", std::to_string(row) + "," + std::to_string(column));
    const Page& p = self().current;
    if (row < 0 || column < 0 || row >= static_cast<int32_t>(p.rows.size()) ||
        column >= static_cast<int32_t>(p.rows[row].size())) {
      // Week number -1 with type 1, a pair generate() does not produce, marks a cell outside the
      // page.
      return tagCalendarItem{0, 0, 0, 0, -1, 0, 0, 1};
    }
    return p.rows[row][column];
  }
  static CCalendarWeekNumberItem GetWeekNumberItemWithIndex(int32_t row) {
    self().record("GetWeekNumberItemWithIndex", std::to_string(row));
    const Page& p = self().current;
    if (row < 0 || row >= static_cast<int32_t>(p.weekNumbers.size())) return {};
    return p.weekNumbers[row];
  }
  static int32_t GetCalendarWeekByColumns(int32_t column) {
    self().record("GetCalendarWeekByColumns", std::to_string(column));
    const Page& p = self().current;
    // The index counts visible columns, not days of the week.
    if (column < 0 || column >= static_cast<int32_t>(p.columnWeekdays.size())) return -1;
    return p.columnWeekdays[column];
  }
  static char* GetConfigKey() {
    self().record("GetConfigKey", "");
    if (self().configKeyIsNull) return nullptr;
    // A malloc'ed copy for each call, because the string from optionKey() ends with this
    // statement; it has to be released with free().
    return strdup(self().optionKey().c_str());
  }
  static CCalendarSolarDate CreateSolarDate(int32_t y, int32_t m, int32_t d, int32_t w) {
    ++self().calls["CreateSolarDate"];  // too frequent for the log
    // The weekday is passed through as given, not worked out from the date.
    return {y, m, d, w};
  }
  static CCalendarLunarDate ConverterLunarWithDate(CCalendarSolarDate date) {
    ++self().calls["ConverterLunarWithDate"];
    const auto lunar = LunarSolarConverter::solarToLunar(Solar(date.year, date.month, date.day));
    // A date the converter has no answer for becomes an all-zero lunar date.
    if (!lunar) return {};
    return {lunar->lunarYear(), lunar->lunarMonth(), lunar->lunarDay(), 0, lunar->isLeap() ? 1 : 0};
  }
  static int32_t Check24SekkiWithDate(CCalendarSolarDate date) {
    ++self().calls["Check24SekkiWithDate"];
    const auto it = self().solarTerms.find(dateArgs(date));
    // No term is -1 here, while the festival checks answer 0 for none.
    return it == self().solarTerms.end() ? -1 : it->second;
  }
  static int32_t CheckFestivalSolarWithLang(int32_t language, CCalendarSolarDate date) {
    ++self().calls["CheckFestivalSolarWithLang"];
    const auto it = self().solarFestivals.find({language, dateArgs(date)});
    return it == self().solarFestivals.end() ? 0 : it->second;
  }
  static int32_t CheckFestivalLunarWithLang(int32_t language, CCalendarSolarDate date) {
    ++self().calls["CheckFestivalLunarWithLang"];
    const auto it = self().lunarFestivals.find({language, dateArgs(date)});
    return it == self().lunarFestivals.end() ? 0 : it->second;
  }
};

// Holds no state and looks up the live fake on each call, so it may outlast the fake that made it
// and serve the next one.
class FakeOrlentaSymbols final : public OrlentaSymbols {
 public:
  [[nodiscard]] void* lookup(const char* name, std::string& error) override {
    FakeOrlenta* fake = FakeOrlenta::instance();
    if (fake == nullptr) {
      error = "cannot open liborlenta_plugin.so: no fake engine";
      return nullptr;
    }
    // Counted before the missing check, so a test can see how often an absent export was asked
    // for.
    ++fake->lookups[name];
    if (fake->missingExports.count(name) != 0) {
      error = std::string("liborlenta_plugin.so has no export ") + name;
      return nullptr;
    }
    // Built once and shared by all fakes, as the addresses are static functions. The macro takes
    // name and address from one token, so they cannot disagree. A new export needs an entry here
    // or its lookup fails.
    static const std::map<std::string, void*> table = {
#define MORAVIN_FAKE_EXPORT(name) {#name, reinterpret_cast<void*>(&FakeOrlenta::name)}
        MORAVIN_FAKE_EXPORT(InitCalendarLogicDt),     MORAVIN_FAKE_EXPORT(SetWeekNumberCalcType),
        MORAVIN_FAKE_EXPORT(SetShowMonthInterval),    MORAVIN_FAKE_EXPORT(SetDispMonth),
        MORAVIN_FAKE_EXPORT(SetMaxRow),               MORAVIN_FAKE_EXPORT(SetPassedWeeks),
        MORAVIN_FAKE_EXPORT(SetStartDayOfWeek),       MORAVIN_FAKE_EXPORT(SetStartWeekNumber),
        MORAVIN_FAKE_EXPORT(SetShowBreakDayOfWeek),   MORAVIN_FAKE_EXPORT(SetBreakDayOfWeek),
        MORAVIN_FAKE_EXPORT(GotoTodayOffset),         MORAVIN_FAKE_EXPORT(GetContentRows),
        MORAVIN_FAKE_EXPORT(GetContentColumns),       MORAVIN_FAKE_EXPORT(GetContentDate),
        MORAVIN_FAKE_EXPORT(GetContentItem),          MORAVIN_FAKE_EXPORT(GetWeekNumberItemWithIndex),
        MORAVIN_FAKE_EXPORT(GetCalendarWeekByColumns), MORAVIN_FAKE_EXPORT(GetConfigKey),
        MORAVIN_FAKE_EXPORT(CreateSolarDate),         MORAVIN_FAKE_EXPORT(ConverterLunarWithDate),
        MORAVIN_FAKE_EXPORT(Check24SekkiWithDate),    MORAVIN_FAKE_EXPORT(CheckFestivalSolarWithLang),
        MORAVIN_FAKE_EXPORT(CheckFestivalLunarWithLang),
#undef MORAVIN_FAKE_EXPORT
    };
    const auto it = table.find(name);
    if (it == table.end()) {
      error = std::string("liborlenta_plugin.so has no export ") + name;
      return nullptr;
    }
    return it->second;
  }
};

// Defined down here because it needs the complete FakeOrlentaSymbols.
inline std::unique_ptr<OrlentaSymbols> FakeOrlenta::symbols() { return std::make_unique<FakeOrlentaSymbols>(); }

// A fake installed into the process's binding for one test and taken out again after it
// (the binding then has no engine at all).
class ScopedFakeOrlenta : public FakeOrlenta {
 public:
  // The base constructor has already registered the fake, so lookups made from here on find it.
  ScopedFakeOrlenta() { Orlenta::shared().setSymbols(symbols()); }
  // Runs before the base destructor, so the binding lets go of the symbols while the fake is still
  // alive.
  ~ScopedFakeOrlenta() { Orlenta::shared().setSymbols(nullptr); }
};

}  // namespace moravin::test
