// CalendarDataContext of the running application: the complete-sort setting from the
// key-value store, the work-day source installed for the repeat rules, and the table-based
// lunar converter (which needs no engine and may run on a worker). UI thread.
#pragma once

#include "services/calendar/calendar_data_context.h"

namespace moravin {

class StoredCalendarDataContext final : public CalendarDataContext {
 public:
  static constexpr const char* kCellCompleteSort = "cell_complete_sort";

  // The one instance the application's data services share.
  [[nodiscard]] static StoredCalendarDataContext& shared();

  [[nodiscard]] bool cellCompleteSort() const override;
  [[nodiscard]] std::shared_ptr<const WorkdaySource> workdays() const override;
  [[nodiscard]] LunarLookup lunar() const override;
};

}  // namespace moravin
