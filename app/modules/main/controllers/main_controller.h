// State of the main window shell: the selected tab, the main page's context, and
// the launch-time work that runs once per controller when the notification socket
// first connects. Registered lazily when "/" is entered, removed with the route.
// UI thread; no GTK here.
#pragma once

#include <functional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/auth/sign_out_route.h"

namespace moravin {

class MainController final : public Controller, public Registered<MainController> {
 public:
  // What the shell needs from services that come and go with the build; each hook
  // may be empty.
  struct Hooks {
    std::function<void()> openWs;
    std::function<void()> closeWs;
    // Signs out and shows the sign-in page with every dialog closed (SignOutRoute).
    std::function<void()> signOut = &SignOutRoute::signOut;
    std::function<void()> updateUserInfo;
    std::function<void()> sendInstallStat;
    std::function<void()> sendStartStat;
    std::function<void()> requestHolidays;
    std::function<void(void* mainContext)> onMainReady;
    std::function<void()> getCloudConfig;
  };
  static Hooks& hooks();

  static constexpr int kTabCount = 4;

  [[nodiscard]] int pageIndex() const { return pageIndex_; }
  // Stores the index and rebuilds the shell; an index out of 0..3 is ignored.
  void setPageIndex(int index);

  void* mainContext() const { return mainContext_; }
  void setMainContext(void* context) { mainContext_ = context; }

  // The launch-time work: usage reports, holiday download, update check. Once.
  void sendStatInfo();
  [[nodiscard]] bool statSent() const { return statSent_; }

  // Reactions to bus messages (public so the bus adapters and tests can call them).
  void onUserSignedIn();
  void onUserSignedOut();
  // WebSocket state: "connect" with data true/false, "relogin", "groupinfo" with data.
  void onWsEvent(const std::string& state, const std::string& data);

  static constexpr unsigned kReloginDelayMs = 500;

 protected:
  void onInit() override;
  void onClose() override;

 private:
  int pageIndex_ = 0;
  void* mainContext_ = nullptr;
  bool statSent_ = false;
};

}  // namespace moravin
