// A page's hold on its controller: the one registered already (by its route's binding)
// is used as it is; otherwise the page registers a new one and removes it, which closes
// it, when the page goes. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "framework/registry.h"

namespace moravin {

template <class C>
class OwnedController final {
 public:
  explicit OwnedController(std::function<std::unique_ptr<C>()> make = [] { return std::make_unique<C>(); }) {
    controller_ = Registry::instance().find<C>();
    if (controller_ == nullptr) {
      controller_ = &Registry::instance().put(make());
      owned_ = true;
    }
  }
  ~OwnedController() {
    if (owned_) Registry::instance().remove<C>();
  }
  OwnedController(const OwnedController&) = delete;
  OwnedController& operator=(const OwnedController&) = delete;

  C& operator*() const { return *controller_; }
  C* operator->() const { return controller_; }

 private:
  C* controller_ = nullptr;
  bool owned_ = false;
};

}  // namespace moravin
