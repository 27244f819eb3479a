/*
 * Decides which of the four interface languages applies and hands out texts in it. The stored
 * choice is read from the store afresh rather than cached; one that matches no key gives way to
 * the system locale, then to English. start() turns that decision into a TranslationLookup, which
 * translate(), appLocale() and updateLanguage() create on first need. From then on translations
 * follow the lookup, not the store: updateLanguage() saves a choice, moves the lookup's locale and
 * emits the change signal, but keeps the tables that start() picked.
 */
#include "res/language/language_service.h"

#include <glib.h>

#include "storage/shared_pref/shared_pref.h"

namespace moravin {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// Either function may be empty: reading then yields the empty text, and updateLanguage() skips the
// write.
LanguageService::LanguageService(Store store, SystemLocaleProvider systemLocale)
    : store_(std::move(store)), systemLocale_(std::move(systemLocale)) {}

LanguageService& LanguageService::getInstance() {
  static LanguageService instance(sharedPrefStore(), &LanguageService::environmentLocale);
  return instance;
}

LanguageService::Store LanguageService::sharedPrefStore() {
  return Store{[] { return SharedPref::getCurrentLanguage(); },
               [](const std::string& language) { SharedPref::setCurrentLanguage(language); }};
}

std::string LanguageService::environmentLocale() {
  // The first name GLib derives from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
  const gchar* const* names = g_get_language_names();
  return (names != nullptr && names[0] != nullptr) ? std::string(names[0]) : std::string();
}

// The order must stay that of TableId, because updateLanguage() uses a table id as an index into
// this list.
const std::vector<std::pair<std::string, AppLocale>>& LanguageService::supportedLanguages() {
  static const std::vector<std::pair<std::string, AppLocale>> languages{
      {"en", AppLocale("en")},
      {"zh_CN", AppLocale("zh", "", "CN")},
      {"zh_TW", AppLocale("zh", "", "TW")},
      {"ko", AppLocale("ko")},
  };
  return languages;
}

bool LanguageService::isLocaleSupported(const AppLocale& locale) {
  for (const auto& [key, supported] : supportedLanguages()) {
    // Only the language counts, so zh_HK passes through the zh entries although no entry has that
    // country.
    if (supported.language() == locale.language()) return true;
  }
  return false;
}

bool LanguageService::isLanguageSupported(std::string_view languageKey) {
  return TranslationTables::byLanguageKey(languageKey).has_value();
}

std::string LanguageService::storedChoice() const {
  return store_.getCurrentLanguage ? store_.getCurrentLanguage() : std::string();
}

AppLocale LanguageService::systemLocale() const {
  return AppLocale::parse(systemLocale_ ? systemLocale_() : std::string());
}

AppLocale LanguageService::getLocale() const {
  // A stored value that is none of the four keys is treated like the empty text (follow
  // the system), as the language pages show it as "Auto".
  const std::string stored = storedChoice();
  // Keys match exactly, including case: "zh_CN" is found, "zh_cn" falls through to the system
  // locale.
  for (const auto& [key, locale] : supportedLanguages()) {
    if (key == stored) return locale;
  }
  const AppLocale system = systemLocale();
  return isLocaleSupported(system) ? system : defaultLocale();
}

std::string LanguageService::getZQLanguageCode() const {
  const AppLocale locale = getLocale();
  const std::string id = locale.toLowerString();
  if (id == "zh_cn" || contains(id, "zh_hans")) return "chs";
  if (id == "zh_tw" || contains(id, "zh_hant")) return "cht";
  if (locale.language() == "ko") return "kor";
  return "usa";
}

// Reduces the locale to one of the four table locales by way of the language code, so that start()
// begins with a locale that has its own table.
AppLocale LanguageService::getLanguageLocale() const {
  const std::string code = getZQLanguageCode();
  if (code == "chs") return AppLocale("zh", "", "CN");
  if (code == "cht") return AppLocale("zh", "", "TW");
  if (code == "kor") return AppLocale("ko");
  return AppLocale("en");
}

std::string LanguageService::getZQLanguageName() {
  std::string lowered = storedChoice();
  // g_ascii_tolower ignores the C locale, so the result does not vary with the user's language
  // settings. Unlike getLocale(), this method therefore accepts the stored key in any letter case.
  for (char& c : lowered) c = static_cast<char>(g_ascii_tolower(c));
  if (lowered == "zh_cn") return translate("chineseSimplified");
  if (lowered == "zh_tw") return translate("chineseTraditional");
  if (lowered == "ko") return translate("korean");
  if (lowered == "en") return translate("english");
  return translate("auto");
}

bool LanguageService::isAutoZhHans() const {
  // Any stored text, even an unknown one, switches this off; the script must be spelled out in the
  // lowered system locale.
  return storedChoice().empty() && contains(systemLocale().toLowerString(), "zh_hans");
}

bool LanguageService::isAutoZhHant() const {
  return storedChoice().empty() && contains(systemLocale().toLowerString(), "zh_hant");
}

TranslationLookup::Keys LanguageService::keys() const {
  using Id = TranslationTables::TableId;
  const TranslationTables::Table* zhCN = &TranslationTables::table(Id::zh_CN);
  const TranslationTables::Table* zhTW = &TranslationTables::table(Id::zh_TW);
  if (storedChoice().empty()) {
    // With a script named by the system, both Chinese names lead to the same table. This matters
    // for a locale matching neither name: the lookup then takes the later zh entry, zh_TW, and for
    // a zh_Hans system that entry must give Simplified text.
    const std::string system = systemLocale().toLowerString();
    if (contains(system, "zh_hant")) {
      zhCN = &TranslationTables::table(Id::zh_TW);
    } else if (contains(system, "zh_hans")) {
      zhTW = &TranslationTables::table(Id::zh_CN);
    }
  }
  return {{"en", &TranslationTables::table(Id::en)},
          {"zh_CN", zhCN},
          {"zh_TW", zhTW},
          {"ko", &TranslationTables::table(Id::ko)}};
}

// Calling this again rebuilds the lookup from the current store and system locale without emitting
// the signal. It also destroys the old lookup, and with it the object a reference from appLocale()
// points to.
void LanguageService::start() { lookup_.emplace(keys(), getLanguageLocale(), defaultLocale()); }

const AppLocale& LanguageService::appLocale() {
  if (!lookup_) start();
  return lookup_->locale();
}

void LanguageService::updateLanguage(const std::string& languageKey) {
  if (!lookup_) start();
  AppLocale next;
  std::string stored;
  if (const auto id = TranslationTables::byLanguageKey(languageKey)) {
    // The table id doubles as the index: "ko" is id 3 and picks the fourth entry.
    next = supportedLanguages()[static_cast<std::size_t>(*id)].second;
    // Only a recognised key is stored; for any other text `stored` stays empty, so an unknown key
    // is saved as following the system.
    stored = languageKey;
  } else {
    // The empty text follows the system: its own locale when supported (so zh_HK reads
    // the later Chinese table), else English.
    const AppLocale system = systemLocale();
    next = isLocaleSupported(system) ? system : defaultLocale();
  }
  // The store and the lookup change before the signal goes out, so handlers that call translate()
  // or getLocale() already see the new language.
  if (store_.setCurrentLanguage) store_.setCurrentLanguage(stored);
  lookup_->setLocale(std::move(next));
  localeChanged_.emit();
}

std::string LanguageService::translate(std::string_view key) {
  if (!lookup_) start();
  return lookup_->tr(key);
}

}  // namespace moravin
