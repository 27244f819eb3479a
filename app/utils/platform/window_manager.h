// Typed client of the window-control plug-in: show, focus, minimise, maximise,
// size, close interception and drag-to-move for the program's window, plus
// window events for listeners. Without a host (tests) every call is a no-op and
// queries answer false. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace moravin {

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // eventName: "close", "focus", "blur", "maximize", "unmaximize", "minimize", "restore".
  virtual void onWindowEvent(const std::string& eventName) = 0;
};

struct WindowOptions {
  double width = 0;
  double height = 0;
  bool center = false;
  std::string backgroundColor;  // "#RRGGBB" or empty
  bool skipTaskbar = false;
  bool titleBarHidden = true;
};

class WindowManager final {
 public:
  static WindowManager& instance();

  void ensureInitialized();
  // Leaves full screen, un-maximises and restores the window, applies `options`
  // (when given), then runs `then`.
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
  void call(const std::string& method, const std::vector<std::pair<std::string, double>>& numbers = {});

  std::vector<WindowListener*> listeners_;
  bool hooked_ = false;
};

}  // namespace moravin
