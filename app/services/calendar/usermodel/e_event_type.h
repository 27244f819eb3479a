// Kind of an event (stored in ev_type). Pure values.
#pragma once

#include <string>

namespace moravin {

enum class EEventType : int { normal = 1, reminder = 2, countdown = 3 };

// Log form, e.g. "EEventType.countdown"; an unknown number gives "EEventType.<n>".
[[nodiscard]] inline std::string toString(EEventType type) {
  switch (type) {
    case EEventType::normal: return "EEventType.normal";
    case EEventType::reminder: return "EEventType.reminder";
    case EEventType::countdown: return "EEventType.countdown";
  }
  return "EEventType." + std::to_string(static_cast<int>(type));
}

}  // namespace moravin
