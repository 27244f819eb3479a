/*
 * Pairs a controller factory with a leave callback that drops the registration, both keyed by
 * type, so nothing here holds the controller.
 */
#include "modules/login/bindings/regist_binding.h"

#include "framework/registry.h"
#include "modules/login/controllers/regist_controller.h"

namespace moravin {

void RegistBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<RegistController>([] { return std::make_unique<RegistController>(); });
  scope.onLeave([] { Registry::instance().remove<RegistController>(); });
}

}  // namespace moravin
