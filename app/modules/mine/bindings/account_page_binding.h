// The binding of an account page's route: registers the page's controller, made at its
// first look-up, and removes it when the route leaves. (The pages opened as dialog cards
// register their own.)
#pragma once

#include <memory>

#include "framework/registry.h"
#include "framework/ui/navigator.h"

namespace moravin {

template <class C>
class AccountPageBinding final {
 public:
  AccountPageBinding() = delete;
  static void dependencies(RouteScope& scope) {
    Registry::instance().lazyPut<C>([] { return std::make_unique<C>(); });
    scope.onLeave([] { Registry::instance().remove<C>(); });
  }
};

}  // namespace moravin
