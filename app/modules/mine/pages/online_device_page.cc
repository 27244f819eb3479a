#include "modules/mine/pages/online_device_page.h"

#include <gtkmm/scrolledwindow.h>

#include "components/common/first_refresh.h"
#include "components/common/loading_empty.h"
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
  if (c.status() == ApiCallStatus::loading) {
    body().pack_start(*Gtk::make_managed<FirstRefresh>(), true, true);
    return;
  }
  if (c.devices().empty()) {
    body().pack_start(*Gtk::make_managed<LoadingEmpty>("noData"), true, true);
    return;
  }
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  for (const OnlineDevice& device : c.devices()) {
    column->pack_start(
        *Gtk::make_managed<OnlineDeviceItem>(device, [this, device] { controller_->offlineDevice(device); }), false,
        false);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  body().pack_start(*scroll, true, true);
}

}  // namespace moravin
