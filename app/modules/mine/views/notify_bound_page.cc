/*
 * Gives the page a controller of its own and rebuilds the page on each update; bind() sets this up
 * and the destructor undoes it.
 */
#include "modules/mine/views/notify_bound_page.h"

#include "framework/registry.h"
#include "modules/mine/controllers/notify_setting_controller.h"

namespace moravin {

NotifyBoundPage::NotifyBoundPage() = default;

void NotifyBoundPage::bind() {
  auto& registry = Registry::instance();
  registry.remove<NotifySettingController>();
  // Its start-up update() comes before the connection: the page builds once below.
  controller_ = &registry.put(NotifySettingController::create());
  lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
  lifetime_.add(controller_->signalClosed().connect([this] {
    lifetime_.clear();
    controller_ = nullptr;
  }));
  rebuild();
}

NotifyBoundPage::~NotifyBoundPage() {
  // The handlers go first, so the removal below cannot call back into a page being destroyed.
  lifetime_.clear();
  // The pointer check spares a controller that a newer page has registered under the same type.
  if (controller_ != nullptr && Registry::instance().find<NotifySettingController>() == controller_) {
    Registry::instance().remove<NotifySettingController>();
  }
}

}  // namespace moravin
