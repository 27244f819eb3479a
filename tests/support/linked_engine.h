// The calendar engine linked into a test program (engine_core) in place of the shared
// library the application opens: the test can then fix the engine's "today" through its
// clock hook (CalendarPlatformApi::SetNowSource), which the shared library keeps to itself.
//   Orlenta::shared().setSymbols(std::make_unique<test::LinkedEngine>());
#pragma once

#include <string>
#include <unordered_map>

#include "orlenta/orlenta_api.h"
#include "orlenta/orlenta_symbols.h"

namespace moravin::test {

// The engine's exports, from the copy linked into the test program.
class LinkedEngine final : public OrlentaSymbols {
 public:
  void* lookup(const char* name, std::string& error) override {
    static const std::unordered_map<std::string, void*> kExports = {
        {"InitCalendarLogicDt", reinterpret_cast<void*>(&InitCalendarLogicDt)},
        {"SetWeekNumberCalcType", reinterpret_cast<void*>(&SetWeekNumberCalcType)},
        {"SetShowMonthInterval", reinterpret_cast<void*>(&SetShowMonthInterval)},
        {"SetDispMonth", reinterpret_cast<void*>(&SetDispMonth)},
        {"SetMaxRow", reinterpret_cast<void*>(&SetMaxRow)},
        {"SetPassedWeeks", reinterpret_cast<void*>(&SetPassedWeeks)},
        {"SetStartDayOfWeek", reinterpret_cast<void*>(&SetStartDayOfWeek)},
        {"SetStartWeekNumber", reinterpret_cast<void*>(&SetStartWeekNumber)},
        {"SetShowBreakDayOfWeek", reinterpret_cast<void*>(&SetShowBreakDayOfWeek)},
        {"SetBreakDayOfWeek", reinterpret_cast<void*>(&SetBreakDayOfWeek)},
        {"GotoTodayOffset", reinterpret_cast<void*>(&GotoTodayOffset)},
        {"GetContentRows", reinterpret_cast<void*>(&GetContentRows)},
        {"GetContentColumns", reinterpret_cast<void*>(&GetContentColumns)},
        {"GetContentDate", reinterpret_cast<void*>(&GetContentDate)},
        {"GetContentItem", reinterpret_cast<void*>(&GetContentItem)},
        {"GetWeekNumberItemWithIndex", reinterpret_cast<void*>(&GetWeekNumberItemWithIndex)},
        {"GetCalendarWeekByColumns", reinterpret_cast<void*>(&GetCalendarWeekByColumns)},
        {"GetConfigKey", reinterpret_cast<void*>(&GetConfigKey)},
        {"CreateSolarDate", reinterpret_cast<void*>(&CreateSolarDate)},
        {"ConverterLunarWithDate", reinterpret_cast<void*>(&ConverterLunarWithDate)},
        {"Check24SekkiWithDate", reinterpret_cast<void*>(&Check24SekkiWithDate)},
        {"CheckFestivalSolarWithLang", reinterpret_cast<void*>(&CheckFestivalSolarWithLang)},
        {"CheckFestivalLunarWithLang", reinterpret_cast<void*>(&CheckFestivalLunarWithLang)},
    };
    const auto it = kExports.find(name);
    if (it == kExports.end()) {
      error = std::string("no export ") + name;
      return nullptr;
    }
    return it->second;
  }
};

}  // namespace moravin::test
