/*
 * Hands the controller the calendar config service and the program's dependencies; both are
 * fetched inside the factory, so entering the route alone asks for neither.
 */
#include "modules/mine/bindings/cell_setting_binding.h"

#include "framework/registry.h"
#include "modules/mine/controllers/cell_setting_controller.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

void CellSettingBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<CellSettingController>([] {
    return std::make_unique<CellSettingController>(CalendarConfigService::to(), CellSettingController::programDeps());
  });
  scope.onLeave([] { Registry::instance().remove<CellSettingController>(); });
}

}  // namespace moravin
