/*
 * Resolves a key by trying tables from the most specific to the fallback. The tables are borrowed
 * pointers that must outlive the lookup, and setLocale() changes only which of them are asked
 * first.
 */
#include "res/language/translation_lookup.h"

namespace moravin {

TranslationLookup::TranslationLookup(Keys keys, AppLocale locale, AppLocale fallback)
    : keys_(std::move(keys)), locale_(std::move(locale)), fallback_(std::move(fallback)) {}

const TranslationTables::Table* TranslationLookup::byName(std::string_view name) const {
  for (const auto& [n, table] : keys_) {
    if (n == name) return table;
  }
  return nullptr;
}

const TranslationTables::Table* TranslationLookup::byLanguage(std::string_view language) const {
  // Of two tables of one language the later one answers (a Chinese locale other than
  // zh_CN and zh_TW reads zh_TW).
  const TranslationTables::Table* found = nullptr;
  for (const auto& [n, table] : keys_) {
    // A name without '_' has find() return npos, so the whole name, such as "ko", is the language.
    if (std::string_view(n).substr(0, n.find('_')) == language) found = table;
  }
  return found;
}

const std::string_view* TranslationLookup::find(const TranslationTables::Table* table, std::string_view key) {
  // Accepting null lets tr() pass on a failed table search directly and move to its next step.
  if (table == nullptr) return nullptr;
  const auto it = table->find(key);
  return it == table->end() ? nullptr : &it->second;
}

std::string TranslationLookup::tr(std::string_view key) const {
  if (const auto* text = find(byName(locale_.languageAndCountry()), key)) return std::string(*text);
  // Also reached when the exact table exists but lacks the key, so a zh_CN reader gets the zh_TW
  // entry's text before the English one.
  if (const auto* text = find(byLanguage(locale_.language()), key)) return std::string(*text);
  const TranslationTables::Table* fallback = byName(fallback_.languageAndCountry());
  if (fallback == nullptr) fallback = byLanguage(fallback_.language());
  if (const auto* text = find(fallback, key)) return std::string(*text);
  return std::string(key);
}

}  // namespace moravin
