// A GNetworkMonitor whose state the test sets, emitting what a desktop monitor emits
// on a change (a "connectivity" notification, then "network-changed"). Hand monitor()
// to ConnectService. Starts unavailable with local connectivity.
//
//   test::FakeNetworkMonitor network;
//   auto& connect = Registry::instance().put(std::make_unique<ConnectService>(network.monitor()), true);
//   network.set(true, G_NETWORK_CONNECTIVITY_FULL);
#pragma once

#include <gio/gio.h>
#include <giomm/networkmonitor.h>

namespace moravin::test {

class FakeNetworkMonitor final {
 public:
  FakeNetworkMonitor();
  FakeNetworkMonitor(const FakeNetworkMonitor&) = delete;
  FakeNetworkMonitor& operator=(const FakeNetworkMonitor&) = delete;
  ~FakeNetworkMonitor();

  [[nodiscard]] Glib::RefPtr<Gio::NetworkMonitor> monitor() const { return monitor_; }
  // Changes the state the way a desktop monitor reports a change.
  void set(bool available, GNetworkConnectivity connectivity);
  // Changes the state silently (what the monitor answers when asked next).
  void setState(bool available, GNetworkConnectivity connectivity);
  // Emits only the "connectivity" notification, as some monitors do alone.
  void notifyConnectivity();
  // Online (available, full connectivity) or offline (unavailable, local only).
  void setOnline(bool online) {
    set(online, online ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
  }

 private:
  GObject* object_ = nullptr;
  Glib::RefPtr<Gio::NetworkMonitor> monitor_;
};

}  // namespace moravin::test
