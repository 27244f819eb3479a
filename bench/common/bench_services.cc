/*
 * Prepares a benchmark's surroundings in two steps: openStores opens the key-value store and the
 * record boxes, then put builds the two calendar services over those boxes. The order matters,
 * because put dereferences the box pointers.
 */
#include "bench/common/bench_services.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "framework/registry.h"
#include "res/theme/zq_images.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/clock.h"
#include "support/build_dirs.h"

namespace moravin {

BenchServices BenchServices::put(const CalendarAccount& account, const CalendarDataContext& context, bool permanent,
                                 bool load) {
  Registry& registry = Registry::instance();
  auto& items = registry.put(
      std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account, context, Clock::system()), permanent);
  auto& events = registry.put(
      std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account, context, Clock::system()), permanent);
  if (load) {
    items.initCalendarDataService();
    events.initCalendarEventService();
  }
  // The registry took ownership of both services, so these references are good only while it keeps
  // them.
  return {items, events};
}

void BenchServices::openStores(const std::filesystem::path& documents) {
  // The zone is set before the stores open; tzset makes the C library take up the changed TZ.
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  std::string error;
  if (!SharedPref::initAt(documents, error) || !HiveDb::open((documents / "Moravin").string()).isOk()) {
    std::fprintf(stderr, "stores: %s\n", error.c_str());
    std::exit(1);
  }
}

}  // namespace moravin
