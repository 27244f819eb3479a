// The four translation tables compiled into the program: one entry per key with its text in
// English, Simplified Chinese, Traditional Chinese and Korean (in that order). The data is
// generated from app/res/language/tables/*.json; read it through TranslationTables.
#pragma once

#include <cstddef>
#include <string_view>

namespace moravin::translation_data {

struct Entry {
  std::string_view key;
  std::string_view text[4];  // en, zh_CN, zh_TW, ko
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

}  // namespace moravin::translation_data
