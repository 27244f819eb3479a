#include "utils/logger.h"

#include <glib.h>

#include <string>

namespace moravin {

void Logger::log(Level level, std::string_view topic, std::string_view message) {
  GLogLevelFlags flags = G_LOG_LEVEL_DEBUG;
  const char* priority = "7";  // syslog priorities, for the journal
  switch (level) {
    case Level::debug:
      break;
    case Level::info:
      flags = G_LOG_LEVEL_INFO;
      priority = "6";
      break;
    case Level::warning:
      flags = G_LOG_LEVEL_WARNING;
      priority = "4";
      break;
    case Level::error:
      flags = G_LOG_LEVEL_CRITICAL;
      priority = "3";
      break;
  }
  const std::string topicText(topic);
  // The default text writer shows MESSAGE only, so the topic leads the message too.
  const std::string text = "[" + topicText + "] " + std::string(message);
  const GLogField fields[] = {
      {"GLIB_DOMAIN", "moravin", -1},
      {"PRIORITY", priority, -1},
      {"MESSAGE", text.c_str(), -1},
      {"MORAVIN_TOPIC", topicText.c_str(), -1},
  };
  g_log_structured_array(flags, fields, G_N_ELEMENTS(fields));
}

}  // namespace moravin
