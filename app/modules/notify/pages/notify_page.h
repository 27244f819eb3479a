// The reminder tab: the reminder cards, the empty state and the add button. UI thread.
#pragma once

#include "modules/notify/controllers/notify_controller.h"
#include "modules/notify/pages/event_tab_page.h"

namespace moravin {

class NotifyPage final : public EventTabPage {
 public:
  NotifyPage();

 protected:
  Gtk::Widget* buildItem(const std::shared_ptr<EventTable>& event) override;
};

}  // namespace moravin
