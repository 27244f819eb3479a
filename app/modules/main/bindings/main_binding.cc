/*
 * Registers a factory for the main controller on entering the route and removes the controller
 * when the route is left.
 */
#include "modules/main/bindings/main_binding.h"

#include "framework/registry.h"
#include "modules/main/controllers/main_controller.h"

namespace moravin {

void MainBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<MainController>([] { return std::make_unique<MainController>(); });
  scope.onLeave([] { Registry::instance().remove<MainController>(); });
}

}  // namespace moravin
