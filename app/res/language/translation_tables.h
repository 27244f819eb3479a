// Read access to the four constant translation tables (English, Simplified Chinese,
// Traditional Chinese, Korean), by table or by the product language code. Immutable after
// first use, so any thread may read them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace moravin {

class TranslationTables final {
 public:
  // Table order: the order of the supported languages.
  enum class TableId { en = 0, zh_CN = 1, zh_TW = 2, ko = 3 };
  using Table = std::unordered_map<std::string_view, std::string_view>;

  static constexpr std::array<std::string_view, 4> kLanguageKeys{"en", "zh_CN", "zh_TW", "ko"};

  TranslationTables() = delete;

  [[nodiscard]] static const Table& table(TableId id);
  // The text of `key` in one table; nothing when the table lacks the key.
  [[nodiscard]] static std::optional<std::string_view> text(TableId id, std::string_view key);
  // Every key, in table order.
  [[nodiscard]] static std::span<const std::string_view> keys();

  // "en", "zh_CN", "zh_TW" or "ko" to its table.
  [[nodiscard]] static std::optional<TableId> byLanguageKey(std::string_view languageKey);
  // "chs" reads the Simplified, "cht" the Traditional and "kor" the Korean table; any other
  // code the English one.
  [[nodiscard]] static TableId byLanguageCode(std::string_view code);
  [[nodiscard]] static std::string_view languageKey(TableId id) { return kLanguageKeys[static_cast<int>(id)]; }
};

}  // namespace moravin
