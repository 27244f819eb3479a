// Registers the system-calendar import page's controller at the page's first look-up and
// removes it when the route leaves.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class ImportSyscalBinding final {
 public:
  ImportSyscalBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
