// Registers the permanent services of the whole program, in their fixed order; each
// starts (its onInit) as it is registered, so every service has started before the
// next is made and all before the first route. Also wires the services' hooks into each
// other (the screens' hooks are wired above the screens).
// UI thread.
#pragma once

#include <string>
#include <vector>

namespace moravin {

class InitialBinding final {
 public:
  InitialBinding() = delete;
  static void dependencies();
  // Names of the services in the order they were registered (and started).
  [[nodiscard]] static const std::vector<std::string>& startOrder();
};

}  // namespace moravin
