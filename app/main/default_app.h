// The start-up sequence between the entry point and the root application: single
// instance, desktop scale and compositing, the stores, then the window options.
// UI thread; every waiting step finishes before the next begins.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/startup_refusal.h"
#include "utils/platform/window_manager.h"

namespace moravin {

class DefaultApp final {
 public:
  DefaultApp() = delete;

  // Steps that the sequence calls in order; tests replace them. Each step that can
  // fail returns why, or nothing when it succeeded.
  struct Steps {
    std::function<std::optional<StartupRefusal::Reason>()> openStore;  // the key-value store
    std::function<std::optional<StartupRefusal::Reason>()> openBoxes;  // the record boxes
    // The records of the boxes opened, some of them decoded beside the start-up.
    std::function<std::optional<StartupRefusal::Reason>()> awaitBoxes;
    std::function<void()> initChannel;                   // the app method channel
    std::function<void()> initHttp;                      // the shared HTTP client
  };
  static Steps& steps();

  // Runs the sequence; `ready` is called once the window set-up has been started.
  // Ends the process where the sequence says so (another instance, no socket, no
  // stores); stores that cannot be opened are first named in a message window.
  static void initApp(std::function<void()> ready);

  // Waits until the record boxes hold their records, before the first use of the data;
  // ends the process, as a box that cannot be opened does, when they cannot be read.
  static void awaitBoxes();

  // A later start's argument list: an empty list brings the window to the front.
  static void cmdProcessor(const std::vector<std::string>& arguments);

  // Window size and minimum size for a scale factor (logical px): 1280 x 800 and
  // 1024 x 768 times the scale, each cut to `workArea` where it would not fit (a window
  // or a minimum larger than the screen hides its own caption and lower edge).
  struct WindowSizes {
    double width, height, minWidth, minHeight;
  };
  [[nodiscard]] static WindowSizes windowSizes(double scale, std::optional<ScreenRect> workArea = std::nullopt);
  // The options the window is shown with: the size for `scale` within `workArea`, centred
  // in the work area when it had to be cut down to it (else placed by the desktop), the
  // current theme's "scaffoldBg" behind everything, in the task bar, no system title bar.
  [[nodiscard]] static WindowOptions windowOptions(double scale, std::optional<ScreenRect> workArea = std::nullopt);
  // Applies the options for `scale` on the monitor the window opens on, then sets the
  // minimum size (no maximum: it may grow on a larger monitor), shows and focuses the
  // window and intercepts its close request. The window is first shown here.
  static void showWindow(double scale);

 private:
  static void afterQueries(std::function<void()> ready);
  // Names the boxes that cannot be opened in a message window and ends the process.
  [[noreturn]] static void refuseBoxes(const StartupRefusal::Reason& refused);
};

}  // namespace moravin
