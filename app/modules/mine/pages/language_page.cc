/*
 * Builds one check row per entry of LanguageChooser::kChoices and hands a tapped choice to
 * LanguageService. The check mark is not moved by hand: the locale signal queues rebuild(), and
 * build() makes new rows from the stored language.
 */
#include "modules/mine/pages/language_page.h"

#include "modules/mine/controllers/language_chooser.h"
#include "modules/mine/views/setting_check_row.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

LanguagePage::LanguagePage() {
  // The row's click handler is still running: rebuild on a later turn.
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    lifetime_.idle([this] { rebuild(); });
  }));
  rebuild();
}

void LanguagePage::build() {
  rows_.clear();
  // With no index found, the comparison below is false for every row and none is checked.
  const auto selected = LanguageChooser::selectedIndex(SharedPref::getCurrentLanguage());
  std::vector<Gtk::Widget*> card;
  const std::size_t n = LanguageChooser::kChoices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const LanguageChooser::Choice choice = LanguageChooser::kChoices[i];
    auto* row = Gtk::make_managed<SettingCheckRow>(
        LanguageService::tr(choice.labelKey), selected == i,
        [choice] {
          LanguageService& language = LanguageService::getInstance();
          // Without a calendar config service only the language is switched, as there is no
          // calendar setting to reset.
          if (auto* config = CalendarConfigService::maybe()) {
            LanguageChooser::choose(language, *config, choice.code);
          } else {
            language.updateLanguage(choice.code);
          }
        },
        SettingBar::shapeAt(i, n));
    rows_.push_back(row);
    card.push_back(row);
  }
  addCard(card);
}

}  // namespace moravin
