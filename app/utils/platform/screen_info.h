// Typed client of the screen-information plug-in: the monitors of the display
// with their geometry, work area and scale, in the desktop's logical pixels. A
// failed or malformed answer gives no screen and a log line. UI thread.
#pragma once

#include <optional>
#include <vector>

namespace moravin {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct Screen {
  ScreenRect frame;         // the whole monitor
  ScreenRect visibleFrame;  // without panels and docks
  double scaleFactor = 1;   // device pixels per logical pixel
};

class ScreenInfo final {
 public:
  ScreenInfo() = delete;

  // The primary monitor, else the first; none when the display has no monitor.
  [[nodiscard]] static std::optional<Screen> getMainScreen();
  // Every monitor in the display's order; a malformed entry is left out (logged).
  [[nodiscard]] static std::vector<Screen> getScreenList();
};

}  // namespace moravin
