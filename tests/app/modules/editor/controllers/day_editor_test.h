// Shared set-up of the day editors' controller tests: real data services on temporary
// boxes, a fake sync and the sub-accounts, with a restart that brings everything back
// from the files.
#pragma once

#include <memory>
#include <string>

#include "framework/registry.h"
#include "services/auth/sub_account_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "tests/app/services/calendar/data_services_fixture.h"
#include "tests/fakes/fake_sync_service.h"

namespace moravin::test {

class DayEditorTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    register_();
  }
  void register_() {
    auto& r = Registry::instance();
    events = &r.put(std::move(events_), true);
    items = &r.put(std::move(items_), true);
    sync = &FakeSyncService::install();
    subs = &r.put(std::make_unique<SubAccountService>(), true);
    reminders_.eventExists = [this](const std::string& id) { return events->getEventByUniqueId(id) != nullptr; };
    events->initCalendarEventService();
    items->initCalendarDataService();
  }
  // The program restarts: services and editor come back from the files.
  void restart() {
    Registry::instance().clear();
    reopen();
    register_();
  }
  void TearDown() override {
    Registry::instance().clear();
    DataServicesTest::TearDown();
  }

  std::string stored(const std::string& date) { return items->getItemByDate(date)->it_content.value_or(""); }
  void writeDay(const std::string& date, const std::string& content) {
    auto item = items->getItemByDate(date);
    item->it_content = content;
    item->it_mtime = true;
    items->updateAndSaveItem(item);
  }
  void makeReadonly() {
    SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0,"readonly":true}]})");
    subs->initSubAccountService();
  }

  CalendarEventService* events = nullptr;
  CalendarDataService* items = nullptr;
  FakeSyncService* sync = nullptr;
  SubAccountService* subs = nullptr;
};

}  // namespace moravin::test
