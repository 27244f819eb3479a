// The engine's exported C functions: each takes the engine lock, forwards to the
// engine object, and answers its fixed default when there is none. Nothing throws
// out of here.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/calendar_platform_api.h"
#include "engine/zqc_logic_dt.h"
#include "orlenta/orlenta_api.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

// Positional order is year, month, day, dayOfWeek, weekNumber, row, column, type: -1 stands for no
// week number and the closing 1 for a cell without a date. Reordering tagCalendarItem would
// silently shift both.
constexpr tagCalendarItem kDefaultCell{0, 0, 0, 0, -1, 0, 0, 1};

// Runs body on the engine under the lock; without an engine, or when the body
// fails (out of memory), the caller gets the fixed default instead.
template <typename Result, typename Body>
Result WithEngine(Result fallback, Body&& body) noexcept {
  // Taken before the pointer is read and held until the result is built. The mutex is a plain
  // std::mutex, so a body must not call another exported function that locks: it would wait for a
  // lock its own thread already holds.
  Lock lock(ZqcEngineMutex());
  if (!g_pCalendarLogic) return fallback;
  try {
    // Result is deduced from the fallback alone and the body's value is converted to it, so the
    // fallback has to carry the exported function's return type.
    return body(*g_pCalendarLogic);
  } catch (...) {
    return fallback;
  }
}

// Picked by the number of arguments: a single one means a call with nothing to answer, so a
// missing engine or a failure passes without notice to the caller.
template <typename Body>
void WithEngine(Body&& body) noexcept {
  Lock lock(ZqcEngineMutex());
  if (!g_pCalendarLogic) return;
  try {
    body(*g_pCalendarLogic);
  } catch (...) {
    // The page stays as the failed step left it; nothing crosses the C boundary.
  }
}

}  // namespace

extern "C" {

int32_t native_add(int32_t a, int32_t b) {
  // No engine state is used here, yet the lock makes the sum wait for a running call. 2147483647 +
  // 1 gives the unsigned 2147483648, which converts back to -2147483648.
  Lock lock(ZqcEngineMutex());
  // Wraps like the two's-complement sum instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

CCalendarSolarDate CreateSolarDate(int32_t year, int32_t month, int32_t day, int32_t dayOfWeek) {
  Lock lock(ZqcEngineMutex());
  // Stores the four numbers as given: 2024-02-31 stays as it is, and dayOfWeek is not checked
  // against the date.
  return CCalendarSolarDate{year, month, day, dayOfWeek};
}

int32_t InitCalendarLogicDt(int32_t language) {
  WithEngine([&](CCalendarLogic& engine) { engine.InitCalendarLogic(language); });
  // The argument comes back even when no engine exists or the page could not be built, so it says
  // nothing about success.
  return language;
}

void Build(void) {
  WithEngine([&](CCalendarLogic& engine) { engine.Build(); });
}

void GotoToday(void) {
  WithEngine([&](CCalendarLogic& engine) { engine.GotoToday(); });
}

void GotoPreviousPage(void) {
  WithEngine([&](CCalendarLogic& engine) { engine.GotoPreviousPage(); });
}

void GotoNextPage(void) {
  WithEngine([&](CCalendarLogic& engine) { engine.GotoNextPage(); });
}

void GotoSpecifiedDate(int32_t year, int32_t month, int32_t day) {
  WithEngine([&](CCalendarLogic& engine) { engine.GotoSpecifiedDate(year, month, day); });
}

int32_t GotoTodayOffset(int32_t offset) {
  // Counts from today's page, not the current one: GotoTodayOffset(1) called twice asks for the
  // same page, whereas GotoNextPage moves on each time.
  WithEngine([&](CCalendarLogic& engine) { engine.GotoTodayOffsetMonth(offset); });
  return offset;
}

int32_t GetContentRows(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.GetContentRows(); });
}

int32_t GetContentColumns(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.GetContentColumns(); });
}

tagCalendarItem GetContentItem(int32_t row, int32_t column) {
  // Record() is evaluated under the lock and the lambda returns by value, so the caller's cell is
  // a copy that a later paging call cannot change.
  return WithEngine(kDefaultCell, [&](CCalendarLogic& engine) { return engine.GetContentItem(row, column).Record(); });
}

int32_t GetCalendarWeekByColumns(int32_t column) {
  return WithEngine(1, [&](CCalendarLogic& engine) { return engine.GetCalendarWeekByColumns(column); });
}

int32_t GetWeekNumberCount(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.GetWeekNumberCount(); });
}

CCalendarWeekNumberItem GetWeekNumberItemWithIndex(int32_t index) {
  return WithEngine(CCalendarWeekNumberItem{0, 0, 0}, [&](CCalendarLogic& engine) {
    const tagWeekNumberSpan span = engine.GetWeekNumberItem(index);
    return CCalendarWeekNumberItem{span.startWeek, span.endWeek, span.rowSpan};
  });
}

CCalendarSolarDate GetContentDate(void) {
  // Month 0 and day 0 cannot occur in a real date, so callers can recognise this answer.
  return WithEngine(CCalendarSolarDate{0, 0, 0, 0}, [&](CCalendarLogic& engine) { return engine.GetContentDate(); });
}

CCalendarSolarDate GetToday(void) {
  return WithEngine(CCalendarSolarDate{0, 0, 0, 0}, [&](CCalendarLogic& engine) { return engine.GetToday(); });
}

bool IsTodayInBoard(void) {
  return WithEngine(false, [&](CCalendarLogic& engine) { return engine.IsTodayInBoard(); });
}

CCalendarLunarDate ConverterLunarWithDate(CCalendarSolarDate date) {
  return WithEngine(CCalendarLunarDate{0, 0, 0, 0, 0}, [&](CCalendarLogic& engine) { return engine.ConverterLunar(date); });
}

int32_t Check24SekkiWithDate(CCalendarSolarDate date) {
  // The fallback is -1 here but 0 in the two festival look-ups below, so callers cannot test all
  // three for "no engine" in the same way.
  return WithEngine(-1, [&](CCalendarLogic& engine) { return engine.Check24Sekki(date); });
}

int32_t CheckFestivalSolarWithLang(int32_t language, CCalendarSolarDate date) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.CheckFestivalSolar(language, date); });
}

int32_t CheckFestivalLunarWithLang(int32_t language, CCalendarSolarDate date) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.CheckFestivalLunar(language, date); });
}

int32_t GetDispMonth(void) {
  return WithEngine(1, [&](CCalendarLogic& engine) { return engine.Config().GetDispMonth(); });
}

void SetDispMonth(int32_t dispMonth) {
  // Like the other setters, this takes the lock for itself alone. A page built from another thread
  // between two setters sees only the first change, so set all options first and then call Build
  // or a paging function once.
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetDispMonth(dispMonth); });
}

int32_t GetMaxRow(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.Config().GetMaxRows(); });
}

void SetMaxRow(int32_t maxRows) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetMaxRows(maxRows); });
}

int32_t GetPassedWeeks(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.Config().GetPassedWeeks(); });
}

void SetPassedWeeks(int32_t passedWeeks) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetPassedWeeks(passedWeeks); });
}

int32_t GetStartDayOfWeek(void) {
  return WithEngine(1, [&](CCalendarLogic& engine) { return engine.Config().GetStartDayOfWeek(); });
}

void SetStartDayOfWeek(int32_t weekday) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetStartDayOfWeek(weekday); });
}

int32_t GetStartWeekNumber(void) {
  return WithEngine(0, [&](CCalendarLogic& engine) { return engine.Config().GetStartWeekNumber(); });
}

void SetStartWeekNumber(int32_t weekNumber) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetStartWeekNumber(weekNumber); });
}

bool GetHideBreakDay(void) {
  return WithEngine(false, [&](CCalendarLogic& engine) { return engine.Config().IsHideBreakDay(); });
}

void SetHideBreakDay(bool hide) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetHideBreakDay(hide); });
}

bool GetShowMonthInterval(void) {
  return WithEngine(false, [&](CCalendarLogic& engine) { return engine.Config().IsShowMonthInterval(); });
}

void SetShowMonthInterval(bool show) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetShowMonthInterval(show); });
}

bool GetShowBreakDayOfWeek(void) {
  return WithEngine(false, [&](CCalendarLogic& engine) { return engine.Config().IsShowBreakDayOfWeek(); });
}

void SetShowBreakDayOfWeek(bool show) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetShowBreakDayOfWeek(show); });
}

int32_t GetWeekNumberCalcType(void) {
  return WithEngine(1, [&](CCalendarLogic& engine) { return engine.Config().GetWeekNumberCalcType(); });
}

void SetWeekNumberCalcType(int32_t rule) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetWeekNumberCalcType(rule); });
}

void SetBreakDayOfWeek(int32_t weekday, bool isBreakDay) {
  WithEngine([&](CCalendarLogic& engine) { engine.Config().SetBreakDayOfWeek(weekday, isBreakDay); });
}

bool IsBreakDayOfWeek(int32_t weekday) {
  return WithEngine(false, [&](CCalendarLogic& engine) { return engine.Config().IsBreakDayOfWeek(weekday); });
}

char* GetConfigKey(void) {
  // A bare nullptr would make Result std::nullptr_t; the cast fixes it to char*, the type the
  // lambda returns.
  return WithEngine(static_cast<char*>(nullptr), [&](CCalendarLogic& engine) {
    const std::string key = engine.Config().GetConfigKey();
    // A fresh buffer on every call; the caller owns it and releases it with free().
    char* text = static_cast<char*>(std::malloc(key.size() + 1));
    // Size plus one takes the terminator along: a 10-character key fills 11 bytes. When malloc
    // fails, the null goes out as it is, so the caller sees the same answer as without an engine.
    if (text) std::memcpy(text, key.c_str(), key.size() + 1);
    return text;
  });
}

}  // extern "C"
