// A locale as the interface needs it: language, optional script and country subtags. Parsed
// from POSIX names ("zh_TW.UTF-8") and language tags ("zh-Hant-TW"); plain value type.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

class AppLocale final {
 public:
  AppLocale() = default;
  AppLocale(std::string language, std::string script = {}, std::string country = {});

  // Accepts "zh_CN", "zh-Hant-TW", "ko_KR.UTF-8@euro", "en"; "C" and "POSIX" give the empty
  // locale. Deprecated language subtags are replaced ("iw" becomes "he").
  [[nodiscard]] static AppLocale parse(std::string_view id);

  [[nodiscard]] const std::string& language() const { return language_; }  // lower case
  [[nodiscard]] const std::string& script() const { return script_; }      // title case
  [[nodiscard]] const std::string& country() const { return country_; }    // upper case
  [[nodiscard]] bool empty() const { return language_.empty(); }

  // Subtags joined by "_" (absent ones left out): "zh_Hant_TW".
  [[nodiscard]] std::string toString() const;
  // The same in lower case: "zh_hant_tw".
  [[nodiscard]] std::string toLowerString() const;
  // Language and country only: "zh_TW", or "ko" without a country.
  [[nodiscard]] std::string languageAndCountry() const;
  // BCP 47 form for ICU: "zh-Hant-TW"; "en" for the empty locale.
  [[nodiscard]] std::string toLanguageTag() const;

  bool operator==(const AppLocale&) const = default;

 private:
  std::string language_;
  std::string script_;
  std::string country_;
};

}  // namespace moravin
