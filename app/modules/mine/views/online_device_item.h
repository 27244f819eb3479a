// The card of one signed-in device: its name and system on one line, its address below
// in a smaller, weaker style (each shrinking, then cut), and "Offline" at the right,
// which signs the device off at once. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "modules/mine/models/online_device.h"

namespace moravin {

class OnlineDeviceItem final : public Gtk::Box {
 public:
  OnlineDeviceItem(const OnlineDevice& device, std::function<void()> onOffline);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace moravin
