// Registers the main shell's controller when "/" is entered.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class MainBinding final {
 public:
  MainBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
