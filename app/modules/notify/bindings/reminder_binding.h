// Registers the alarm page's controller, made at the page's first look-up with the route's
// parameters, and removes it when the route leaves.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class ReminderBinding final {
 public:
  ReminderBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
