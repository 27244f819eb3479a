// The devices signed in, in their dialog card: the spinner while the list comes, one
// card per device, or "No Data". Owns its OnlineDeviceController while open. UI thread.
#pragma once

#include "modules/mine/controllers/online_device_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"
#include "res/language/language_service.h"

namespace moravin {

class OnlineDevicePage final : public AccountDialogFrame {
 public:
  OnlineDevicePage();
  [[nodiscard]] OnlineDeviceController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return LanguageService::tr("onlineDevices"); }

 private:
  OwnedController<OnlineDeviceController> controller_;
};

}  // namespace moravin
