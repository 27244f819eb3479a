/*
 * Keeps no copy of the setting: reads and writes go straight to the calendar settings, and each of
 * their updates is passed on as the controller's own.
 */
#include "modules/syscal/controllers/import_syscal_controller.h"

#include "services/calendar/calendar_config_service.h"

namespace moravin {

ImportSyscalController::ImportSyscalController(CalendarConfigService& config, std::function<void()> requestImport)
    : config_(config), requestImport_(std::move(requestImport)) {}

void ImportSyscalController::onInit() {
  lifetime().add(config_.signalUpdate().connect([this] { update(); }));
}

bool ImportSyscalController::autoImport() const { return config_.autoImportSyscal(); }

void ImportSyscalController::setAutoImport(bool value) {
  config_.autoImportSyscal(value);
  // Stored before the request, so the import starts with the new setting in place.
  if (value) requestImport_();
}

void ImportSyscalController::confirmImport() { requestImport_(); }

}  // namespace moravin
