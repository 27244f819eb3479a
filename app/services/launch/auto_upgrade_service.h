// Asks the cloud service whether a newer build of the program exists and, when the
// offered build number is above the running one, shows the update dialog on the main
// page. The dialog's two actions are decided here: "Cancel" ends the program for a
// forced update, "Upgrade" opens the download page (http and https only). The one
// service registered by main itself, before the root application. UI thread.
//
//   Registry::instance().put(std::make_unique<AutoUpgradeService>(), /*permanent=*/true);
//   AppInit hook: [](void* ctx) { AutoUpgradeService::to().checkUpgrade(ctx); }
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/launch/model/upgrade_info.h"
#include "utils/date_util/clock.h"

namespace moravin {

class AutoUpgradeService final : public Controller, public Registered<AutoUpgradeService> {
 public:
  // Shows the dialog for `info` on the main page's context.
  using Presenter = std::function<void(const UpgradeInfo& info, void* context)>;

  struct Options {
    const Clock* clock = nullptr;  // default: the system clock
    // The running program's build number as text (default: the project's).
    std::string runningBuild;
    // Announces an offered update; the start-up hands in the update dialog. Without one
    // an offered update is only logged.
    Presenter presenter;
    // Leaves the program. Default: save the settings and quit the application.
    std::function<void()> quit;
    // Opens an http(s) address in the browser; default launchURL with an error toast.
    std::function<void(const std::string& url)> openUrl;
    // The error toast; default ToastUtil::error.
    std::function<void(const std::string& message)> errorToast;
  };

  AutoUpgradeService();
  explicit AutoUpgradeService(Options options);

  // GET update host + "api/update/linux"; shows the dialog when the offered build is
  // newer. Failures only log. `onDone` runs when the request is over.
  void checkUpgrade(void* context, std::function<void()> onDone = nullptr);

  // Only build numbers are compared; an absent offered build counts as 0.
  [[nodiscard]] bool isNewer(const UpgradeInfo& info) const;
  [[nodiscard]] std::int64_t runningBuild() const;

  // Dialog title: the translation of "foundNewVersion", " : ", the display version.
  [[nodiscard]] static std::string dialogTitle(const UpgradeInfo& info);
  // "Cancel": a forced update (force 1) ends the program.
  void onCancel(const UpgradeInfo& info);
  // "Upgrade": opens the page when it is an http or https address, otherwise shows
  // "Download url error: " and the address; the program keeps running.
  void onUpgrade(const UpgradeInfo& info);

 protected:
  void onClose() override;

 private:
  Options options_;
};

}  // namespace moravin
