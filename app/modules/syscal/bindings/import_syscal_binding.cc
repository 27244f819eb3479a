/*
 * Hands the controller the shared calendar settings and a callback that starts the system-calendar
 * sync, so the controller itself needs no knowledge of the channel.
 */
#include "modules/syscal/bindings/import_syscal_binding.h"

#include "framework/registry.h"
#include "modules/syscal/controllers/import_syscal_controller.h"
#include "services/calendar/calendar_config_service.h"
#include "services/channel/channel_util.h"

namespace moravin {

void ImportSyscalBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<ImportSyscalController>([] {
    return std::make_unique<ImportSyscalController>(CalendarConfigService::to(),
                                                    [] { ChannelUtil::syncSysCalendar(); });
  });
  // The removal lets the next visit start with a new controller.
  scope.onLeave([] { Registry::instance().remove<ImportSyscalController>(); });
}

}  // namespace moravin
