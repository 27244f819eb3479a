/*
 * The FileSelector is made along with the controller and kept inside the callback handed to it, so
 * openImage runs only when the controller calls that callback.
 */
#include "modules/mine/bindings/account_setting_binding.h"

#include "framework/registry.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "utils/platform/file_selector.h"

namespace moravin {

void AccountSettingBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<AccountSettingController>([] {
    return std::make_unique<AccountSettingController>([picker = FileSelector()] { return picker.openImage(); });
  });
  scope.onLeave([] { Registry::instance().remove<AccountSettingController>(); });
}

}  // namespace moravin
