// Registers the password-reset form's controller lazily when its route is entered; the page
// takes that one and removes it when it goes.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class ForgetPwdBinding final {
 public:
  ForgetPwdBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
