// The application's log: a thin layer over GLib structured logging (domain "moravin",
// with a topic field per subsystem). Debug lines show only with G_MESSAGES_DEBUG set,
// which is where the failure messages of background requests go. Any thread.
// Never log a secret: pass request/reply material through LogRedact first.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace moravin {

class Logger final {
 public:
  enum class Level { debug, info, warning, error };

  Logger() = delete;

  // Writes `message` with field MORAVIN_TOPIC = `topic`. `error` maps to GLib's
  // critical level (reported, never aborting by itself).
  static void log(Level level, std::string_view topic, std::string_view message);

  template <class... Args>
  static void debug(std::string_view topic, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::debug, topic, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void info(std::string_view topic, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::info, topic, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void warning(std::string_view topic, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::warning, topic, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void error(std::string_view topic, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::error, topic, fmt::format(format, std::forward<Args>(args)...));
  }
};

}  // namespace moravin
