/*
 * Maps a countdown kind to its translated name with a switch, and a stored number back to its kind
 * by searching a fixed list.
 */
#include "services/calendar/countdown_helper.h"

#include <array>

#include "res/language/language_service.h"

namespace moravin {

namespace {
// getByValue finds only the kinds listed here, so a new enumerator must be added to this list as
// well as to the switch below.
constexpr std::array<ECountdownType, 5> kKinds = {ECountdownType::custom, ECountdownType::birthday,
                                                  ECountdownType::memorial, ECountdownType::festival,
                                                  ECountdownType::exam};
}  // namespace

std::string CountdownHelper::getCountdownTypeString(std::optional<ECountdownType> type) {
  if (!type) return "";
  switch (*type) {
    case ECountdownType::custom: return LanguageService::tr("countdownCustom");
    case ECountdownType::birthday: return LanguageService::tr("countdownBirthday");
    case ECountdownType::memorial: return LanguageService::tr("countdownMemorial");
    case ECountdownType::festival: return LanguageService::tr("countdownFestival");
    case ECountdownType::exam: return LanguageService::tr("countdownExam");
  }
  // Reached when the enum holds a number that matches no case.
  return "";
}

std::optional<ECountdownType> CountdownHelper::getByValue(int64_t value) {
  for (const ECountdownType kind : kKinds) {
    // Compared in 64 bits, so a large stored value such as 4294967297 is not cut down to 1 and
    // taken for custom.
    if (static_cast<int64_t>(kind) == value) return kind;
  }
  return std::nullopt;
}

}  // namespace moravin
