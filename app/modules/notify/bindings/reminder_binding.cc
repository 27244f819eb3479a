/*
 * Ties the alarm page's controller to its route: a factory is registered on entry and the
 * controller is removed on leaving.
 */
#include "modules/notify/bindings/reminder_binding.h"

#include "framework/registry.h"
#include "modules/notify/controllers/reminder_controller.h"

namespace moravin {

void ReminderBinding::dependencies(RouteScope& scope) {
  Navigator* nav = Navigator::root();
  // Copied now, because the factory runs later, when the navigator may stand on another route.
  std::map<std::string, std::string> parameters = nav ? nav->parameters() : Navigator::Parameters{};
  Registry::instance().lazyPut<ReminderController>([parameters = std::move(parameters)] {
    return std::make_unique<ReminderController>(Clock::system(), parameters, ReminderController::programDeps());
  });
  scope.onLeave([] { Registry::instance().remove<ReminderController>(); });
}

}  // namespace moravin
