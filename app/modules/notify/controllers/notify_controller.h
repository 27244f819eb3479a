// The reminder tab's controller: the active reminders (kind 2). Created with the tab and
// kept for as long as the main window lives. No GTK; UI thread.
#pragma once

#include "framework/registry.h"
#include "modules/notify/controllers/event_tab_controller.h"

namespace moravin {

class NotifyController final : public EventTabController, public Registered<NotifyController> {
 public:
  explicit NotifyController(Deps deps) : EventTabController(EEventType::reminder, std::move(deps)) {}
};

}  // namespace moravin
