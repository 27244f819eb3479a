// The day-item and event services over the open record boxes (HiveDb), put into the
// registry for the screens and controllers a benchmark drives. The account and data
// context must outlive the registrations.
#pragma once

#include <filesystem>

#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"

namespace moravin {

struct BenchServices {
  CalendarDataService& items;
  CalendarEventService& events;

  // Registers both (permanent ones survive Registry::remove without force) and loads
  // their records, unless `load` is false because something else loads them later.
  static BenchServices put(const CalendarAccount& account, const CalendarDataContext& context, bool permanent,
                           bool load = true);

  // As the program starts: assets from the source tree, Shanghai's zone, the key-value
  // store and the record boxes under `documents` (a temporary HOME's). Ends the benchmark
  // when a store cannot be opened.
  static void openStores(const std::filesystem::path& documents);
};

}  // namespace moravin
