// The countdown tab's controller: the active countdowns (kind 3). Created with the tab
// and kept for as long as the main window lives. No GTK; UI thread.
#pragma once

#include "framework/registry.h"
#include "modules/notify/controllers/event_tab_controller.h"

namespace moravin {

class CountdownController final : public EventTabController, public Registered<CountdownController> {
 public:
  explicit CountdownController(Deps deps) : EventTabController(EEventType::countdown, std::move(deps)) {}
};

}  // namespace moravin
