/*
 * Puts a factory in the registry for the route's stay; neither lambda captures anything, and both
 * reach the controller by type alone.
 */
#include "modules/login/bindings/forget_pwd_binding.h"

#include "framework/registry.h"
#include "modules/login/controllers/forget_pwd_controller.h"

namespace moravin {

void ForgetPwdBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<ForgetPwdController>([] { return std::make_unique<ForgetPwdController>(); });
  scope.onLeave([] { Registry::instance().remove<ForgetPwdController>(); });
}

}  // namespace moravin
