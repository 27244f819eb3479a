// Names of the countdown kinds from the translation tables, and the kind of a stored
// COUNTDOWNTYPE value. Stateless. UI thread (the names follow the current language).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "services/calendar/usermodel/e_countdown_type.h"

namespace moravin {

// One entry of the countdown-kind picker; the countdown editor builds one per kind, in the
// order of ECountdownType, and labels it with CountdownHelper::getCountdownTypeString.
struct CountdownPickerData {
  ECountdownType type = ECountdownType::custom;
};

class CountdownHelper {
 public:
  CountdownHelper() = delete;

  // The kind's name in the interface language; the empty text for none.
  [[nodiscard]] static std::string getCountdownTypeString(std::optional<ECountdownType> type);

  // The kind with that stored value (custom 1 ... exam 5), or none.
  [[nodiscard]] static std::optional<ECountdownType> getByValue(int64_t value);
};

}  // namespace moravin
