// A day card (either of the two day editor pages) on a real window over the data
// services of a temporary HOME: the day, sub-account and calendar settings services
// registered, and the card shown for a date with its field focused.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <string>

#include "app/modules/home/ui/event_ui_fixture.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "support/main_loop.h"

namespace moravin::test {

template <class Page>
class DayCardTest : public EventUiTest {
 protected:
  void SetUp() override {
    EventUiTest::SetUp();
    auto& r = Registry::instance();
    items = &r.put<CalendarDataService>(std::move(items_), true);
    items->initCalendarDataService();
    subs = &r.put(std::make_unique<SubAccountService>(), true);
    config = &r.put(std::make_unique<CalendarConfigService>(), true);
  }
  void TearDown() override {
    delete page;
    page = nullptr;
    pumpPending();
    Registry::instance().remove<CalendarConfigService>(true);
    Registry::instance().remove<SubAccountService>(true);
    Registry::instance().remove<CalendarDataService>(true);
    EventUiTest::TearDown();
  }

  // Shows the card of `date` and waits until its field is mapped and has the keyboard.
  void showCard(const std::string& date) {
    page = Gtk::make_managed<Page>(date, [this] { ++closed; });
    overlay_->add(*page);
    window_->show_all();
    window_->present();
    page->controller().focusNode().requestFocus();
    ASSERT_TRUE(pumpUntil([&] { return page->field().get_mapped() && page->field().is_focus(); }));
  }

  CalendarDataService* items = nullptr;
  SubAccountService* subs = nullptr;
  CalendarConfigService* config = nullptr;
  Page* page = nullptr;
  int closed = 0;
};

}  // namespace moravin::test
