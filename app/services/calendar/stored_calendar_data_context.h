// CalendarDataContext of the running application: the complete-sort setting of the
// calendar settings service (the stored key while that is not registered), the work-day
// source installed for the repeat rules, and the engine's lunar conversion through
// CalendarLunarHelper (its maps are per thread, so a worker may call it). UI thread.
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
