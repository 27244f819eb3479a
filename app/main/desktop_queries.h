// The two desktop queries made at start-up through the "qdbus" tool: the display
// scale factor and whether the desktop composites windows. Each runs "qdbus" as a
// child process (an argument vector, no shell) with a time-out and answers its
// fallback (1.0 / false) on any failure. UI thread; results arrive on the main loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace moravin {

class DesktopQueries final {
 public:
  DesktopQueries() = delete;

  static constexpr unsigned kTimeoutMs = 3000;

  static void getDevicePixelRatio(std::function<void(double)> done);
  static void getCompositingEnabled(std::function<void(bool)> done);

  // Parsing of the tool's output (exposed for tests).
  [[nodiscard]] static double parseScale(const std::string& output);
  [[nodiscard]] static bool parseCompositing(const std::string& output);

  // Runs `argv` and hands its standard output to `done`, or nullopt-like failure
  // (ok == false) when it cannot start or does not end within kTimeoutMs.
  static void runTool(const std::vector<std::string>& argv,
                      std::function<void(bool ok, const std::string& output)> done);
};

}  // namespace moravin
