// The interface languages: which locale the application starts in, the product language
// code ("chs", "cht", "kor", "usa") other subsystems use, the translation of keys in the
// application locale and the switch between languages at run time. The user's choice is
// kept under "current_language" in the key-value store; the empty text follows the system.
// One instance (getInstance) for the application; tests build their own. UI thread.
#pragma once

#include <sigc++/signal.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "res/language/app_locale.h"
#include "res/language/text_template.h"
#include "res/language/translation_lookup.h"
#include "res/language/translation_tables.h"

namespace moravin {

class LanguageService final {
 public:
  // Where the stored choice lives; by default the shared key-value store.
  struct Store {
    std::function<std::string()> getCurrentLanguage;
    std::function<void(const std::string&)> setCurrentLanguage;
  };
  // The desktop's locale name ("zh_CN.UTF-8"); by default from the environment.
  using SystemLocaleProvider = std::function<std::string()>;

  LanguageService(Store store, SystemLocaleProvider systemLocale);
  LanguageService(const LanguageService&) = delete;
  LanguageService& operator=(const LanguageService&) = delete;

  // The application's instance, on the shared store and the desktop locale.
  [[nodiscard]] static LanguageService& getInstance();
  [[nodiscard]] static Store sharedPrefStore();
  [[nodiscard]] static std::string environmentLocale();

  // The four language keys with their locales, in table order.
  [[nodiscard]] static const std::vector<std::pair<std::string, AppLocale>>& supportedLanguages();
  [[nodiscard]] static AppLocale defaultLocale() { return AppLocale("en"); }
  [[nodiscard]] static bool isLocaleSupported(const AppLocale& locale);
  [[nodiscard]] static bool isLanguageSupported(std::string_view languageKey);

  // The tables by language key, with the two Chinese tables exchanged when the system is
  // followed and its locale names the other script.
  [[nodiscard]] TranslationLookup::Keys keys() const;

  [[nodiscard]] AppLocale systemLocale() const;
  // The stored choice's locale, else the system locale when supported, else en.
  [[nodiscard]] AppLocale getLocale() const;
  [[nodiscard]] std::string getZQLanguageCode() const;
  // zh-CN, zh-TW, ko or en, from the language code.
  [[nodiscard]] AppLocale getLanguageLocale() const;
  // The translated name of the stored choice ("Auto" when the system is followed).
  [[nodiscard]] std::string getZQLanguageName();
  [[nodiscard]] bool isAutoZhHans() const;
  [[nodiscard]] bool isAutoZhHant() const;

  // Takes the tables and the start locale; the first translation does it when needed.
  void start();
  // Stores a language key (or the empty text to follow the system) and switches the
  // application locale; signalLocaleChanged() then tells the interface to rebuild.
  void updateLanguage(const std::string& languageKey);
  [[nodiscard]] const AppLocale& appLocale();
  [[nodiscard]] sigc::signal<void()>& signalLocaleChanged() { return localeChanged_; }

  // The text of `key` in the application locale (the key itself when no table has it).
  [[nodiscard]] std::string translate(std::string_view key);
  // A template of the tables filled with its arguments.
  template <class... Args>
  [[nodiscard]] std::string translate(std::string_view key, const Args&... args) {
    return TextTemplate::fill(translate(key), args...);
  }

  // Shorthands on the application's instance.
  [[nodiscard]] static std::string tr(std::string_view key) { return getInstance().translate(key); }
  template <class... Args>
  [[nodiscard]] static std::string tr(std::string_view key, const Args&... args) {
    return getInstance().translate(key, args...);
  }

  // Straight from the table of a language code ("chs", "cht", "kor", other: English),
  // without the follow-system exchange; nothing when that table lacks the key.
  [[nodiscard]] static std::optional<std::string_view> tableText(std::string_view languageCode,
                                                                 std::string_view key) {
    return TranslationTables::text(TranslationTables::byLanguageCode(languageCode), key);
  }

 private:
  [[nodiscard]] std::string storedChoice() const;

  Store store_;
  SystemLocaleProvider systemLocale_;
  std::optional<TranslationLookup> lookup_;  // set by start()
  sigc::signal<void()> localeChanged_;
};

}  // namespace moravin
