// How the reminder and countdown tabs find their controllers: the registered one, or a
// new one made with the application's account. UI thread.
#pragma once

#include <memory>

#include "framework/registry.h"
#include "modules/notify/controllers/event_tab_controller.h"

namespace moravin {

class EventTabDeps final {
 public:
  EventTabDeps() = delete;
  // The stored account is a member of a shared account ("share" or "sub_share").
  [[nodiscard]] static bool sharedMember();
  // The stored account follows the WeChat reminder channel.
  [[nodiscard]] static bool wechatSubscribed();

  // The registered controller of type C, made and registered on first use.
  template <class C>
  [[nodiscard]] static C& controller() {
    if (C* existing = Registry::instance().find<C>()) return *existing;
    EventTabController::Deps deps;
    deps.sharedMember = [] { return sharedMember(); };
    return Registry::instance().put(std::make_unique<C>(std::move(deps)));
  }
};

}  // namespace moravin
