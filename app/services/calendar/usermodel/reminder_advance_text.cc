// The interface-language form of ReminderAdvance::makeText, kept apart so that users of the
// record types that never show texts do not need the translation tables.
#include "res/language/language_service.h"
#include "services/calendar/usermodel/reminder_advance.h"

namespace moravin {

std::string ReminderAdvance::makeText(std::string_view dayName) const {
  return makeText([](std::string_view key) { return LanguageService::tr(key); }, dayName);
}

}  // namespace moravin
