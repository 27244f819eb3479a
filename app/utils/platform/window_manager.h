// Typed client of the window-control plug-in: show, focus, minimise, maximise,
// size, background colour, task-bar entry, close interception and drag-to-move
// for the program's window, plus window events for listeners. Without a host
// (tests) every call is a no-op and queries answer false. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "embedder/value.h"
#include "utils/color.h"
#include "utils/platform/screen_info.h"

namespace moravin {

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // eventName: "close", "focus", "blur", "maximize", "unmaximize", "minimize", "restore",
  // "move" (the position or the size changed).
  virtual void onWindowEvent(const std::string& eventName) = 0;
};

struct WindowOptions {
  double width = 0;
  double height = 0;
  bool center = false;
  std::optional<Color> backgroundColor;  // none: the window keeps the toolkit's colour
  bool skipTaskbar = false;              // false: the window is shown in the task bar
  bool titleBarHidden = true;
  // Top-left corner on the screen (logical px); none: where the desktop puts it.
  std::optional<ScreenRect> position;  // only x and y are read
};

class WindowManager final {
 public:
  static WindowManager& instance();

  void ensureInitialized();
  // Sets the title-bar style (with options), leaves full screen, un-maximises and
  // restores the window, applies the size, background colour and task-bar flag of
  // `options` (when given), then runs `then`.
  void waitUntilReadyToShow(const WindowOptions* options, std::function<void()> then);
  void show();
  void hide();
  void focus();
  void minimize();
  void maximize();
  void unmaximize();
  void restore();
  [[nodiscard]] bool isMaximized();
  [[nodiscard]] bool isMinimized();
  void setSize(double width, double height);
  void setMinimumSize(double width, double height);
  // The largest size the window takes by itself (zero: none).
  void setMaximumSize(double width, double height);
  void setPosition(double x, double y);
  // The work area (without panels and docks) of the monitor the window is on, else the
  // primary one; none without a host or a monitor.
  [[nodiscard]] std::optional<ScreenRect> workArea();
  void setBackgroundColor(Color color);
  void setSkipTaskbar(bool skip);
  void setPreventClose(bool prevent);
  [[nodiscard]] bool isPreventClose();
  // Asks the window to close, through the same interception as the desktop's request.
  void close();
  // Ends the window without asking (the program then ends).
  void destroy();
  void startDragging();

  void addListener(WindowListener* listener);
  void removeListener(WindowListener* listener);
  // Delivers an event to the listeners (used by the plug-in's event channel; tests).
  void dispatch(const std::string& eventName);

 private:
  WindowManager() = default;
  void hookEvents();
  bool callBool(const std::string& method);
  void call(const std::string& method, embedder::Value::Map args = {});

  std::vector<WindowListener*> listeners_;
  bool hooked_ = false;
};

}  // namespace moravin
