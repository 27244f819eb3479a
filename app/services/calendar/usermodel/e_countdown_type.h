// Kind of a countdown (COUNTDOWNTYPE of an event's extras). Pure values.
#pragma once

#include <string>

namespace moravin {

enum class ECountdownType : int { custom = 1, birthday = 2, memorial = 3, festival = 4, exam = 5 };

// Log form, e.g. "ECountdownType.birthday".
[[nodiscard]] inline std::string toString(ECountdownType type) {
  switch (type) {
    case ECountdownType::custom: return "ECountdownType.custom";
    case ECountdownType::birthday: return "ECountdownType.birthday";
    case ECountdownType::memorial: return "ECountdownType.memorial";
    case ECountdownType::festival: return "ECountdownType.festival";
    case ECountdownType::exam: return "ECountdownType.exam";
  }
  return "ECountdownType." + std::to_string(static_cast<int>(type));
}

}  // namespace moravin
