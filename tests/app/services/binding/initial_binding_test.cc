// The permanent services start in their fixed order, each before the next is made.
#include "services/initial_binding.h"

#include <gtest/gtest.h>

#include "framework/registry.h"
#include "services/auth/auth_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

TEST(InitialBinding, RegistersServicesInOrder) {
  test::TempHome home;
  std::string error;
  ASSERT_TRUE(SharedPref::initAt(home.documentsDir(), error)) << error;
  ASSERT_TRUE(HiveDb::open((home.documentsDir() / "Moravin").string()).isOk());
  InitialBinding::dependencies();
  // The order of the whole program, of which the services built so far start in turn.
  const std::vector<std::string> full = {
      "AuthService",        "AuthGroupService",      "SubAccountService",  "ConnectService",  "WsService",
      "CalendarConfigService", "CalendarDataService", "CalendarEventService", "CalendarNoteService",
      "CalendarService",    "SyncIndexService",      "SyncDataService",    "SyncEventService", "SyncNoteService",
      "SyncSubsService",    "SyncConfigService",     "SyncService",        "ReminderService", "HolidayService",
      "LaunchService",      "ReviewRequestService"};
  const auto& started = InitialBinding::startOrder();
  ASSERT_FALSE(started.empty());
  size_t pos = 0;
  for (const auto& name : started) {
    while (pos < full.size() && full[pos] != name) ++pos;
    ASSERT_LT(pos, full.size()) << name << " started out of order";
  }
  EXPECT_NE(AuthService::maybe(), nullptr);
  EXPECT_FALSE(AuthService::to().isSignedIn());
  Registry::instance().clear();
  HiveDb::close();
  SharedPref::resetForTest();
}

}  // namespace
}  // namespace moravin
