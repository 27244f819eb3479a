// Registers the calendar settings page's controller, made at its first look-up, and removes it
// when the route leaves.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class CalendarSettingBinding final {
 public:
  CalendarSettingBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
