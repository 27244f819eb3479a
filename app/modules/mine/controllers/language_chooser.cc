#include "modules/mine/controllers/language_chooser.h"

#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

std::optional<std::size_t> LanguageChooser::selectedIndex(std::string_view storedCode) {
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    if (storedCode == kChoices[i].code) return i;
  }
  return std::nullopt;
}

void LanguageChooser::choose(LanguageService& language, CalendarConfigService& config, const std::string& code) {
  language.updateLanguage(code);
  // Read after the switch: the empty code resolves to the desktop's language here.
  const std::string now = language.getZQLanguageCode();
  config.startDayOfWeek(now == "usa" || now == "kor" ? ECalendarWeek::sunday : ECalendarWeek::monday);
}

}  // namespace moravin
