// Knows whether the machine is online and tells its listeners when that changes,
// following the desktop's network monitor. Permanent service; UI thread only.
#pragma once

#include <giomm/networkmonitor.h>
#include <sigc++/signal.h>

#include "framework/controller.h"
#include "framework/registry.h"

namespace moravin {

class ConnectService final : public Controller, public Registered<ConnectService> {
 public:
  // An empty monitor means the desktop's default one (taken at start).
  explicit ConnectService(Glib::RefPtr<Gio::NetworkMonitor> monitor = {});

  // Asks the monitor now: online while a network route is up (Wi-Fi, Ethernet or
  // mobile data alike); offline when there is only local connectivity or none.
  [[nodiscard]] bool isConnected() const;

  // The online flag: false until the start hook's first check, then changed (and its
  // listeners told) only when a network change gives a different answer.
  [[nodiscard]] bool isOnline() const { return online_; }
  // Emitted with the new flag after each change (update() follows).
  [[nodiscard]] sigc::signal<void(bool)>& signalOnlineChanged() { return onlineChanged_; }

 protected:
  void onInit() override;

 private:
  void recheck();

  Glib::RefPtr<Gio::NetworkMonitor> monitor_;
  bool online_ = false;
  sigc::signal<void(bool)> onlineChanged_;
};

}  // namespace moravin
