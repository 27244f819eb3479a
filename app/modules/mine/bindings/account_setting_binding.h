// Registers the account tab's controller, made at its first look-up with a handle of the
// desktop's image picker, and removes it when the route leaves.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class AccountSettingBinding final {
 public:
  AccountSettingBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
