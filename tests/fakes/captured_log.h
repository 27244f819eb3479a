// Captures every line written through GLib's structured log (all levels, debug
// included, whatever G_MESSAGES_DEBUG says) so that tests can check what reached the
// log, e.g. that no secret did. Installs itself once per process; lines are also passed
// on to GLib's default writer. Any thread.
#pragma once

#include <string>
#include <vector>

namespace moravin::test {

class CapturedLog final {
 public:
  CapturedLog() = delete;

  static void install();
  // Every captured message so far, one per line.
  [[nodiscard]] static std::string all();
  [[nodiscard]] static std::vector<std::string> lines();
  // The lines a log shows without G_MESSAGES_DEBUG: warnings and worse, and messages.
  [[nodiscard]] static std::vector<std::string> shownLines();
  [[nodiscard]] static bool contains(const std::string& text);
  static void clear();
};

}  // namespace moravin::test
