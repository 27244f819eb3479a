// The countdown tab: the countdown cards, the empty state and the add button. UI thread.
#pragma once

#include "modules/countdown/controllers/countdown_controller.h"
#include "modules/notify/pages/event_tab_page.h"

namespace moravin {

class CountdownPage final : public EventTabPage {
 public:
  CountdownPage();

 protected:
  Gtk::Widget* buildItem(const std::shared_ptr<EventTable>& event) override;
};

}  // namespace moravin
