/*
 * Builds one hash table per language from the compiled entries on first use and answers lookups
 * from them. Array positions tie everything together: the texts of an entry, the tables, TableId
 * and kLanguageKeys must keep the same order.
 */
#include "res/language/translation_tables.h"

#include <vector>

#include "res/language/translation_data.h"

namespace moravin {
namespace {

struct Compiled {
  std::array<TranslationTables::Table, 4> tables;
  std::vector<std::string_view> keys;

  Compiled() {
    keys.reserve(translation_data::kEntryCount);
    for (auto& t : tables) t.reserve(translation_data::kEntryCount);
    for (std::size_t i = 0; i < translation_data::kEntryCount; ++i) {
      const auto& e = translation_data::kEntries[i];
      keys.push_back(e.key);
      // The maps hold views into kEntries, not copies. If a key occurs twice, emplace keeps the
      // first text, while `keys` lists both occurrences.
      for (std::size_t t = 0; t < tables.size(); ++t) tables[t].emplace(e.key, e.text[t]);
    }
  }
};

const Compiled& compiled() {
  static const Compiled instance;  // thread-safe initialisation; read-only afterwards
  return instance;
}

}  // namespace

const TranslationTables::Table& TranslationTables::table(TableId id) {
  // The index is unchecked, so `id` must be one of the four enumerators.
  return compiled().tables[static_cast<std::size_t>(id)];
}

std::optional<std::string_view> TranslationTables::text(TableId id, std::string_view key) {
  const Table& t = table(id);
  const auto it = t.find(key);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::span<const std::string_view> TranslationTables::keys() { return compiled().keys; }

std::optional<TranslationTables::TableId> TranslationTables::byLanguageKey(std::string_view languageKey) {
  for (std::size_t i = 0; i < kLanguageKeys.size(); ++i) {
    // Matching is exact, and the position becomes the id: "zh_TW" is at index 2, which is
    // TableId::zh_TW.
    if (kLanguageKeys[i] == languageKey) return static_cast<TableId>(i);
  }
  return std::nullopt;
}

// Never fails, unlike byLanguageKey(): an unknown or empty code reads English.
TranslationTables::TableId TranslationTables::byLanguageCode(std::string_view code) {
  if (code == "chs") return TableId::zh_CN;
  if (code == "cht") return TableId::zh_TW;
  if (code == "kor") return TableId::ko;
  return TableId::en;
}

}  // namespace moravin
