// The update dialog: "Found new version : 2.1.0" over the release notes, with
// "Cancel" and "Upgrade"; not closed by a tap outside. Its actions go to
// AutoUpgradeService. UI thread.
#pragma once

namespace moravin {

class AutoUpgradeService;
struct UpgradeInfo;

class UpgradeDialog final {
 public:
  UpgradeDialog() = delete;
  // `service` outlives the dialog (a permanent service). `context` is the main page's
  // context; the dialog opens on the window's dialog host.
  static void show(const UpgradeInfo& info, AutoUpgradeService& service, void* context);
};

}  // namespace moravin
