/*
 * Turns two monitor signals into one online flag. Both signals run recheck(), which asks the
 * monitor afresh and passes on only an answer that differs, so a change reported by both reaches
 * listeners once.
 */
#include "services/connect/connect_service.h"

#include "utils/logger.h"

namespace moravin {

ConnectService::ConnectService(Glib::RefPtr<Gio::NetworkMonitor> monitor) : monitor_(std::move(monitor)) {}

bool ConnectService::isConnected() const {
  if (!monitor_) return false;
  return monitor_->get_network_available() &&
         monitor_->get_connectivity() != Gio::NETWORK_CONNECTIVITY_LOCAL;
}

void ConnectService::onInit() {
  if (!monitor_) monitor_ = Gio::NetworkMonitor::get_default();
  online_ = isConnected();  // the first answer tells no one
  lifetime().add(monitor_->signal_network_changed().connect([this](bool) { recheck(); }));
  // Some monitors change connectivity without a network-changed signal.
  lifetime().add(monitor_->property_connectivity().signal_changed().connect([this] { recheck(); }));
}

void ConnectService::recheck() {
  const bool now = isConnected();
  if (now == online_) return;
  Logger::info("connect", "network {}", now ? "online" : "offline");
  // Stored before the signal goes out, so a listener that calls isOnline() reads the same value it
  // is handed.
  online_ = now;
  onlineChanged_.emit(now);
  update();
}

}  // namespace moravin
