// The application's named routes, in their fixed order, with pages, bindings and
// transitions. UI thread.
#pragma once

#include <vector>

#include "framework/ui/navigator.h"

namespace moravin {

class AppPages final {
 public:
  AppPages() = delete;
  static constexpr const char* kInitial = "/splash";
  [[nodiscard]] static std::vector<RouteDef> routes();
};

}  // namespace moravin
