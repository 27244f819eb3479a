// The cloud-sync button of the home tab's title row: a 48 x 48 square with the cloud
// outline underneath, the pressable cloud whose image follows the sync, network and socket
// state (disabled while a sync runs), and a small turning arrow while syncing. Announces
// finished syncs that asked for a tip with a banner and syncs unsent changes when the
// network returns. UI thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>

#include "framework/lifetime.h"
#include "framework/ui/mapped_tick.h"
#include "framework/subscription.h"
#include "modules/home/controllers/cloud_sync_state.h"

namespace moravin {

class CloudSyncButton final : public Gtk::Overlay {
 public:
  // What the program's sync core and notification socket provide, installed at start-up;
  // each may be empty (then: no sync, socket not connected, no messages).
  struct Hooks {
    std::function<void(int kinds, bool showTip)> needSync;
    std::function<bool()> wsConnected;
    // Delivers the sync and socket messages of the event bus to a state until the
    // subscription ends.
    std::function<Subscription(CloudSyncState& state)> listen;
  };
  static Hooks& hooks();

  // The port over the running services and the hooks.
  [[nodiscard]] static CloudSyncState::Port appPort();

  CloudSyncButton(std::function<void()> onPress, CloudSyncState::Port port = appPort());
  ~CloudSyncButton() override;

  [[nodiscard]] CloudSyncState& state() { return *state_; }
  [[nodiscard]] Gtk::Button& button() { return button_; }
  [[nodiscard]] bool spinning() const { return spinner_.get_visible(); }

 private:
  void refresh();
  bool drawSpinner(const Cairo::RefPtr<Cairo::Context>& cr);

  std::unique_ptr<CloudSyncState> state_;
  std::function<void()> onPress_;
  Gtk::Button button_;
  Gtk::DrawingArea spinner_;
  Glib::RefPtr<Gdk::Pixbuf> spinnerImage_;
  double angle_ = 0;
  MappedTick turn_;  // the arrow's turning, while syncing and on screen
  Lifetime lifetime_;
};

}  // namespace moravin
