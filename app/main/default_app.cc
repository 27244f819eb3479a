#include "main/default_app.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "init/constants.h"
#include "net/http/base_client.h"
#include "main/desktop_queries.h"
#include "main/open_editors.h"
#include "main/single_instance_guard.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/channel/channel_util.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"
#include "embedder/method_channel.h"
#include "utils/platform/app_host.h"
#include "utils/sys_calendar/sys_calendar_host.h"
#include "utils/platform/window_manager.h"

namespace moravin {

namespace {
constexpr const char* kTopic = "startup";
// The window's size and minimum at scale 1, each cut down to the work area where it is smaller.
constexpr double kWindowWidth = 1280;
constexpr double kWindowHeight = 800;
constexpr double kWindowMinWidth = 1024;
constexpr double kWindowMinHeight = 768;
// Listens for later starts for the whole run.
std::unique_ptr<SingleInstanceGuard> guard_;

std::optional<StartupRefusal::Reason> boxRefusal(const HiveStatus& status) {
  if (status.isOk()) return std::nullopt;
  return StartupRefusal::Reason{.file = status.file().empty() ? std::string("Moravin") : status.file(),
                                .cause = status.message(),
                                .inUse = status.cause() == HiveStatus::Cause::inUse};
}
}  // namespace

DefaultApp::Steps& DefaultApp::steps() {
  static Steps s{
      []() -> std::optional<StartupRefusal::Reason> {
        std::string error;
        if (SharedPref::init(error)) return std::nullopt;
        const std::filesystem::path store =
            SharedPref::documentsDir() / SharedPref::kDirName / (std::string(SharedPref::kContainer) + ".gs");
        return StartupRefusal::Reason{.file = store.string(), .cause = error};
      },
      [] { return boxRefusal(HiveDb::init()); },
      [] { return boxRefusal(HiveDb::awaitOpen()); },
      [] {
        if (embedder::Messenger* m = AppHost::messenger()) {
          ChannelUtil::initChannelUtil(*m);
          SysCalendarHost::install(*m);
        }
      },
      [] { BaseClient::init(); },
  };
  return s;
}

DefaultApp::WindowSizes DefaultApp::windowSizes(double scale, std::optional<ScreenRect> workArea) {
  WindowSizes sizes{kWindowWidth * scale, kWindowHeight * scale, kWindowMinWidth * scale, kWindowMinHeight * scale};
  if (workArea && workArea->width > 0 && workArea->height > 0) {
    const double w = workArea->width;
    const double h = workArea->height;
    sizes = {std::min(sizes.width, w), std::min(sizes.height, h), std::min(sizes.minWidth, w),
             std::min(sizes.minHeight, h)};
  }
  return sizes;
}

WindowOptions DefaultApp::windowOptions(double scale, std::optional<ScreenRect> workArea) {
  const WindowSizes sizes = windowSizes(scale, workArea);
  WindowOptions options;
  options.width = sizes.width;
  options.height = sizes.height;
  options.center = false;
  if (workArea && workArea->width > 0 && workArea->height > 0 &&
      (sizes.width < kWindowWidth * scale || sizes.height < kWindowHeight * scale)) {
    // A window cut down to the work area fills most of it: centred there, whatever the
    // desktop would choose, since one that opens across a panel or off the screen's edge
    // cannot be reached to move it back. One at its full size goes where the desktop
    // places windows.
    options.position = ScreenRect{workArea->x + static_cast<int>((workArea->width - sizes.width) / 2),
                                  workArea->y + static_cast<int>((workArea->height - sizes.height) / 2), 0, 0};
  }
  options.backgroundColor = ZQColors::getColor("scaffoldBg");
  options.skipTaskbar = false;
  options.titleBarHidden = true;
  return options;
}

void DefaultApp::initApp(std::function<void()> ready) {
  guard_ = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::defaultDirectory(),
                                                 [](const std::vector<std::string>& args) { cmdProcessor(args); });
  std::string error;
  switch (guard_->run({}, error)) {
    case SingleInstanceGuard::Outcome::handedOver:
      std::exit(0);
    case SingleInstanceGuard::Outcome::failed:
      std::printf("Socket create error %s\n", error.c_str());
      std::fflush(stdout);
      std::exit(-1);
    case SingleInstanceGuard::Outcome::first:
      break;
  }
  // The two queries fail on their own (1.0 / false), so each result stands alone.
  DesktopQueries::getDevicePixelRatio([ready = std::move(ready)](double scale) mutable {
    scaleFactor = scale;
    DesktopQueries::getCompositingEnabled([ready = std::move(ready)](bool compositing) mutable {
      compositingEnabled = compositing;
      afterQueries(std::move(ready));
    });
  });
}

void DefaultApp::afterQueries(std::function<void()> ready) {
  if (const auto refused = steps().openStore()) {
    // Nothing can be kept without the store: say so and stop instead of running blind.
    std::fprintf(stderr, "moravin: cannot open the settings store: %s\n", refused->cause.c_str());
    std::fflush(stderr);
    StartupRefusal::show(*refused);
    std::exit(1);
  }
  // Pending settings reach the disk however the program ends.
  SharedPref::installExitHooks([] {
    OpenEditors::saveAtExit();
    if (GApplication* app = g_application_get_default()) g_application_quit(app);
  });
  if (const auto refused = steps().openBoxes()) refuseBoxes(*refused);
  steps().initChannel();
  steps().initHttp();
  // Translucency is prepared but never applied.
  if (embedder::Messenger* m = AppHost::messenger()) {
    m->sendNow("moravin/window_effects", "initialize", {}, [](const embedder::MethodResponse&) {});
  }

  WindowManager::instance().ensureInitialized();
  showWindow(scaleFactor);
  if (ready) ready();
}

void DefaultApp::refuseBoxes(const StartupRefusal::Reason& refused) {
  Logger::error(kTopic, "cannot open the record boxes: {}", refused.cause);
  std::fprintf(stderr, "moravin: cannot open the record boxes: %s\n", refused.cause.c_str());
  std::fflush(stderr);
  SharedPref::flush();
  StartupRefusal::show(refused);
  std::exit(1);
}

void DefaultApp::awaitBoxes() {
  if (!steps().awaitBoxes) return;
  if (const auto refused = steps().awaitBoxes()) {
    // The main window may be up by now; the message stands alone, as an early refusal's.
    WindowManager::instance().hide();
    refuseBoxes(*refused);
  }
}

void DefaultApp::showWindow(double scale) {
  WindowManager& wm = WindowManager::instance();
  const std::optional<ScreenRect> workArea = wm.workArea();
  const WindowSizes sizes = windowSizes(scale, workArea);
  const WindowOptions options = windowOptions(scale, workArea);
  wm.waitUntilReadyToShow(&options, [sizes] {
    WindowManager& w = WindowManager::instance();
    // No maximum: the window may grow on a larger monitor or after docking.
    w.setMinimumSize(sizes.minWidth, sizes.minHeight);
    w.show();
    w.focus();
    w.setPreventClose(true);
  });
}

void DefaultApp::cmdProcessor(const std::vector<std::string>& arguments) {
  if (!arguments.empty()) return;
  Logger::debug(kTopic, "a later start: bringing the window to the front");
  WindowManager::instance().waitUntilReadyToShow(nullptr, [] {
    WindowManager::instance().show();
    WindowManager::instance().focus();
  });
}

}  // namespace moravin
