// The calendar language numbers shared with the engine, and the one mapping from the
// product language code: "chs", "kor", "usa", "cht" give their own, anything else chs.
// Pure values.
#pragma once

#include <string_view>

namespace moravin {

enum class ELanguage : int { chs = 1, kor = 2, usa = 3, cht = 4 };

[[nodiscard]] inline ELanguage languageOfCode(std::string_view code) {
  if (code == "kor") return ELanguage::kor;
  if (code == "usa") return ELanguage::usa;
  if (code == "cht") return ELanguage::cht;
  return ELanguage::chs;
}

}  // namespace moravin
