// The devices the account is signed in on: the list, fetched once when the controller
// starts (with the sync cookie, no overlay), and the sign-off of one device, after which
// the dialog closes. No GTK. UI thread.
#pragma once

#include <vector>

#include "framework/registry.h"
#include "framework/rx.h"
#include "modules/mine/controllers/account_page_controller.h"
#include "modules/mine/models/online_device.h"
#include "net/http/api_call_status.h"

namespace moravin {

class OnlineDeviceController final : public AccountPageController, public Registered<OnlineDeviceController> {
 public:
  [[nodiscard]] const std::vector<OnlineDevice>& devices() const { return devices_; }
  Rx<ApiCallStatus> status{ApiCallStatus::holding};

  void getOnlineDevices();
  void offlineDevice(const OnlineDevice& device);

 protected:
  void onInit() override { getOnlineDevices(); }

 private:
  std::vector<OnlineDevice> devices_;
};

}  // namespace moravin
