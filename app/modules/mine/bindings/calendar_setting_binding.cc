/*
 * Hands the controller the calendar config service, which is looked up inside the factory, so
 * entering the route alone does not yet ask for the service.
 */
#include "modules/mine/bindings/calendar_setting_binding.h"

#include "framework/registry.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

void CalendarSettingBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<CalendarSettingController>(
      [] { return std::make_unique<CalendarSettingController>(CalendarConfigService::to()); });
  scope.onLeave([] { Registry::instance().remove<CalendarSettingController>(); });
}

}  // namespace moravin
