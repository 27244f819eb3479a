// What the data services read of the calendar, for benchmarks: completed lines sort
// last, no legal holidays, and lunar dates from the table converter. Owned by the
// benchmark's fixture; the lunar look-up it hands out is safe on any thread.
#pragma once

#include <memory>

#include "services/calendar/calendar_data_context.h"
#include "utils/date_util/workday_tables.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {

class BenchDataContext final : public CalendarDataContext {
 public:
  [[nodiscard]] bool cellCompleteSort() const override { return true; }
  [[nodiscard]] std::shared_ptr<const WorkdaySource> workdays() const override { return tables_; }
  [[nodiscard]] LunarLookup lunar() const override {
    return [](std::chrono::year_month_day d) { return LunarSolarConverter::solarToLunar(d); };
  }

 private:
  std::shared_ptr<WorkdayTables> tables_ = std::make_shared<WorkdayTables>();
};

}  // namespace moravin
