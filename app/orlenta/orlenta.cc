/*
 * Gives the application typed calls into the calendar engine. Each wrapper takes the recursive
 * lock, has resolve() turn an enum index into an address through the name table, casts it to the
 * signature declared in the engine's header and calls it. The addresses, the symbol source and the
 * tracked zone are shared by all callers. The content getters read the page the engine holds at
 * that moment, so separate calls from two threads can mix pages; readPage() builds and reads one
 * page without giving up the lock.
 */
#include "orlenta/orlenta.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "orlenta/orlenta_library.h"

namespace moravin {
namespace {

// The local UTC offset in whole hours, toward zero, as the engine fixes an unset zone.
int localOffsetHours() {
  // The division drops the minutes: UTC+5:30 is 19800 s and gives 5, UTC-3:30 is -12600 s and
  // gives -3, not -4.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff / 3600);
}

}  // namespace

// Indexed by Entry, so the names must stand in exactly the enum's order. A swapped pair still
// compiles and would call one export through another's signature.
const std::array<const char*, Orlenta::kEntryCount> Orlenta::kExportNames = {
    "InitCalendarLogicDt",   "SetWeekNumberCalcType",      "SetShowMonthInterval",     "SetDispMonth",
    "SetMaxRow",             "SetPassedWeeks",             "SetStartDayOfWeek",        "SetStartWeekNumber",
    "SetShowBreakDayOfWeek", "SetBreakDayOfWeek",          "GotoTodayOffset",          "GetContentRows",
    "GetContentColumns",     "GetContentDate",             "GetContentItem",           "GetWeekNumberItemWithIndex",
    "GetCalendarWeekByColumns", "GetConfigKey",            "CreateSolarDate",          "ConverterLunarWithDate",
    "Check24SekkiWithDate",  "CheckFestivalSolarWithLang", "CheckFestivalLunarWithLang"};

Orlenta::Orlenta(std::unique_ptr<OrlentaSymbols> symbols) : symbols_(std::move(symbols)) {}

// The static is built once, even when threads race to the first call. Building it only collects
// candidate paths; the library is loaded by the first look-up.
Orlenta& Orlenta::shared() {
  static Orlenta instance(std::make_unique<OrlentaLibrary>());
  return instance;
}

// Addresses from the old source must not outlive it, so the cache is emptied under the same lock
// that guards calls. Clearing the zone makes the next start decide it afresh.
void Orlenta::setSymbols(std::unique_ptr<OrlentaSymbols> symbols) {
  std::lock_guard lock(mutex_);
  symbols_ = std::move(symbols);
  resolved_.fill(nullptr);
  zone_ = kZoneUnset;
}

void* Orlenta::resolve(Entry which) {
  // A reference into the cache, so the assignment below fills the entry itself. A failed look-up
  // throws before that and leaves it null, which is what makes the next call try again.
  void*& slot = resolved_[which];
  if (slot != nullptr) return slot;
  std::string error;
  // Without a symbol source `error` stays empty, and the exception then names the wanted export
  // instead.
  void* address = symbols_ ? symbols_->lookup(kExportNames[which], error) : nullptr;
  if (address == nullptr) {
    throw OrlentaError(error.empty() ? std::string("no calendar engine for ") + kExportNames[which] : error);
  }
  slot = address;
  return slot;
}

// The cast checks nothing: the function type and the index given by each wrapper must name the
// same export.
template <class Fn>
Fn Orlenta::entry(Entry which) {
  return reinterpret_cast<Fn>(resolve(which));
}

void Orlenta::initCalendarLogicDt(int32_t language) {
  // The engine is called first, so a missing export throws and leaves the tracked zone as it was.
  // The zone depends on the order of starts: language 1 and then 3 stays at 8, while 3 as the
  // first start on a UTC-5 machine gives -5, and a later 2 makes it 9.
  std::lock_guard lock(mutex_);
  (void)entry<decltype(&::InitCalendarLogicDt)>(kInitCalendarLogicDt)(language);
  // The engine's rule: chs and cht work in UTC+8, kor and jpn in UTC+9; any other
  // language keeps the zone, which the start's page build fixes from the local offset.
  if (language == kLanguageChs || language == kLanguageCht) {
    zone_ = 8;
  } else if (language == kLanguageKor || language == kLanguageJpn) {
    zone_ = 9;
  } else if (zone_ == kZoneUnset) {
    // Stored once: a later change of the local offset, such as summer time, does not move it.
    zone_ = localOffsetHours();
  }
}

int Orlenta::engineZone() const {
  // Read without the lock, which is why the field is atomic. One load serves both the test and the
  // result, so a concurrent start cannot slip the unset marker out. The local offset is returned
  // but not stored, so asking before the first start fixes nothing.
  const int zone = zone_;
  return zone == kZoneUnset ? localOffsetHours() : zone;
}

void Orlenta::setWeekNumberCalcType(int32_t rule) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetWeekNumberCalcType)>(kSetWeekNumberCalcType)(rule);
}

void Orlenta::setShowMonthInterval(bool show) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetShowMonthInterval)>(kSetShowMonthInterval)(show);
}

void Orlenta::setDispMonth(int32_t mode) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetDispMonth)>(kSetDispMonth)(mode);
}

void Orlenta::setMaxRow(int32_t rows) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetMaxRow)>(kSetMaxRow)(rows);
}

void Orlenta::setPassedWeeks(int32_t weeks) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetPassedWeeks)>(kSetPassedWeeks)(weeks);
}

void Orlenta::setStartDayOfWeek(int32_t weekday) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetStartDayOfWeek)>(kSetStartDayOfWeek)(weekday);
}

void Orlenta::setStartWeekNumber(int32_t number) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetStartWeekNumber)>(kSetStartWeekNumber)(number);
}

void Orlenta::setShowBreakDayOfWeek(bool show) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetShowBreakDayOfWeek)>(kSetShowBreakDayOfWeek)(show);
}

void Orlenta::setBreakDayOfWeek(int32_t weekday, bool isBreak) {
  std::lock_guard lock(mutex_);
  entry<decltype(&::SetBreakDayOfWeek)>(kSetBreakDayOfWeek)(weekday, isBreak);
}

void Orlenta::gotoTodayOffset(int32_t offset) {
  std::lock_guard lock(mutex_);
  (void)entry<decltype(&::GotoTodayOffset)>(kGotoTodayOffset)(offset);
}

int32_t Orlenta::getContentRows() {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetContentRows)>(kGetContentRows)();
}

int32_t Orlenta::getContentColumns() {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetContentColumns)>(kGetContentColumns)();
}

ZqcSolarDateRaw Orlenta::getContentDate() {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetContentDate)>(kGetContentDate)();
}

ZqcCellRaw Orlenta::getContentItem(int32_t row, int32_t column) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetContentItem)>(kGetContentItem)(row, column);
}

ZqcWeekNumberRaw Orlenta::getWeekNumberItemWithIndex(int32_t row) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetWeekNumberItemWithIndex)>(kGetWeekNumberItemWithIndex)(row);
}

int32_t Orlenta::getCalendarWeekByColumns(int32_t column) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::GetCalendarWeekByColumns)>(kGetCalendarWeekByColumns)(column);
}

std::string Orlenta::getConfigKey() {
  std::lock_guard lock(mutex_);
  char* text = entry<decltype(&::GetConfigKey)>(kGetConfigKey)();
  // Tested before the copy, because building a std::string from a null pointer is undefined.
  if (text == nullptr) throw OrlentaError("the calendar engine gave no option key (no engine object)");
  std::string copy(text);
  // The engine allocates the text with the C library's malloc and has no release
  // function of its own.
  std::free(text);
  return copy;
}

ZqcSolarDateRaw Orlenta::createSolarDate(int32_t year, int32_t month, int32_t day, int32_t dayOfWeek) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::CreateSolarDate)>(kCreateSolarDate)(year, month, day, dayOfWeek);
}

ZqcLunarDateRaw Orlenta::converterLunarWithDate(ZqcSolarDateRaw date) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::ConverterLunarWithDate)>(kConverterLunarWithDate)(date);
}

int32_t Orlenta::check24SekkiWithDate(ZqcSolarDateRaw date) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::Check24SekkiWithDate)>(kCheck24SekkiWithDate)(date);
}

int32_t Orlenta::checkFestivalSolarWithLang(int32_t language, ZqcSolarDateRaw date) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::CheckFestivalSolarWithLang)>(kCheckFestivalSolarWithLang)(language, date);
}

int32_t Orlenta::checkFestivalLunarWithLang(int32_t language, ZqcSolarDateRaw date) {
  std::lock_guard lock(mutex_);
  return entry<decltype(&::CheckFestivalLunarWithLang)>(kCheckFestivalLunarWithLang)(language, date);
}

Orlenta::Page Orlenta::readPage(int32_t offset) {
  // The calls below lock again on this thread, so the mutex has to be recursive; a plain one would
  // deadlock here. If one of them throws, no partial page is returned, though the engine may
  // already have moved to the new page.
  std::lock_guard lock(mutex_);
  Page page;
  page.offset = offset;
  gotoTodayOffset(offset);
  // Counts beyond the engine's caps would only mean a damaged engine; cut rather than
  // read thousands of default cells.
  page.rows = std::clamp(getContentRows(), int32_t{0}, kMaxRows);
  page.columns = std::clamp(getContentColumns(), int32_t{0}, kMaxColumns);
  page.date = getContentDate();
  page.cells.reserve(static_cast<std::size_t>(page.rows) * static_cast<std::size_t>(page.columns));
  page.weekNumbers.reserve(static_cast<std::size_t>(page.rows));
  // Cells go in row by row, so a reader finds one at row * columns + column: row 2, column 3 of a
  // 7-column page is cells[17].
  for (int32_t row = 0; row < page.rows; ++row) {
    for (int32_t column = 0; column < page.columns; ++column) page.cells.push_back(getContentItem(row, column));
    page.weekNumbers.push_back(getWeekNumberItemWithIndex(row));
  }
  return page;
}

}  // namespace moravin
