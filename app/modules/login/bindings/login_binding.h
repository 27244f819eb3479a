// Registers the sign-in page's controller when "/login" is entered, with the page's
// screen side (loading overlay, browser, leaving for "/"), and removes it on leaving.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class LoginBinding final {
 public:
  LoginBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
