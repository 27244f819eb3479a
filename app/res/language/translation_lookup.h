// Looks a key up in the application locale: the table named by the locale's language and
// country, else the table of the same language (the later one of two), else the fallback
// (English) table, else the key itself. Holds the tables taken at start-up; UI thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "res/language/app_locale.h"
#include "res/language/translation_tables.h"

namespace moravin {

class TranslationLookup final {
 public:
  // Table name ("en", "zh_CN", ...) and the table that answers under that name.
  using Keys = std::vector<std::pair<std::string, const TranslationTables::Table*>>;

  TranslationLookup() = default;
  TranslationLookup(Keys keys, AppLocale locale, AppLocale fallback);

  void setLocale(AppLocale locale) { locale_ = std::move(locale); }
  [[nodiscard]] const AppLocale& locale() const { return locale_; }
  [[nodiscard]] const Keys& keys() const { return keys_; }

  [[nodiscard]] std::string tr(std::string_view key) const;

 private:
  [[nodiscard]] const TranslationTables::Table* byName(std::string_view name) const;
  [[nodiscard]] const TranslationTables::Table* byLanguage(std::string_view language) const;
  [[nodiscard]] static const std::string_view* find(const TranslationTables::Table* table, std::string_view key);

  Keys keys_;
  AppLocale locale_;
  AppLocale fallback_;
};

}  // namespace moravin
