/*
 * Draws the dialog body from the controller's status and device list, keeping no copy of either in
 * the page. Each status change calls rebuild(), which leads back to build().
 */
#include "modules/mine/pages/online_device_page.h"

#include <gtkmm/scrolledwindow.h>

#include "components/common/first_refresh.h"
#include "components/common/loading_empty.h"
#include "components/common/widget_place_log.h"
#include "modules/mine/views/online_device_item.h"

namespace moravin {

OnlineDevicePage::OnlineDevicePage() {
  set_name("online-device-page");
  controller_->setUi(pageUi());
  lifetime_.add(controller_->status.signalChanged().connect([this](const ApiCallStatus&) { rebuild(); }));
  followSwitches();
  rebuild();
}

void OnlineDevicePage::build() {
  OnlineDeviceController& c = *controller_;
  // Loading is tested before the list, so an empty list is not reported as no data while the
  // request runs. With any other status the list alone decides.
  if (c.status() == ApiCallStatus::loading) {
    body().pack_start(*Gtk::make_managed<FirstRefresh>(), true, true);
    return;
  }
  if (c.devices().empty()) {
    body().pack_start(*Gtk::make_managed<LoadingEmpty>("noData"), true, true);
    return;
  }
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  std::size_t n = 0;
  for (const OnlineDevice& device : c.devices()) {
    // The device is captured by value: the loop variable refers into the controller's list, and
    // the tap comes long after this loop has ended.
    auto* item = Gtk::make_managed<OnlineDeviceItem>(device, [this, device] { controller_->offlineDevice(device); });
    // Logged for the end-to-end tests, which find each card by its device.
    WidgetPlaceLog::follow(*item, "online device " + std::to_string(n++) + " " + device.pcname);
    column->pack_start(*item, false, false);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  body().pack_start(*scroll, true, true);
}

}  // namespace moravin
