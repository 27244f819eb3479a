// Registers the cell settings page's controller, made at its first look-up, and removes it
// when the route leaves.
#pragma once

#include "framework/ui/navigator.h"

namespace moravin {

class CellSettingBinding final {
 public:
  CellSettingBinding() = delete;
  static void dependencies(RouteScope& scope);
};

}  // namespace moravin
