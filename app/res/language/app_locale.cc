/*
 * Turns a locale name into normalized subtags and joins them again in the forms callers need.
 * parse() cuts the text up, checks each part by length and character class, and passes the result
 * to the constructor, which settles the case. The constructor itself neither checks subtags nor
 * replaces old language codes.
 */
#include "res/language/app_locale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace moravin {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // Taken as unsigned char because tolower() is undefined for negative values, which bytes above
  // 127 can be as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// True for empty text as well, so callers test the length too.
bool allAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

bool allDigit(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Language subtags withdrawn from ISO 639 and their replacements.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDeprecatedLanguages{{
    {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}}};

}  // namespace

AppLocale::AppLocale(std::string language, std::string script, std::string country)
    : language_(lower(language)), script_(lower(script)), country_(upper(country)) {
  // Already lower case here, so raising the first letter turns "HANT" into "Hant".
  if (!script_.empty()) script_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script_[0])));
}

AppLocale AppLocale::parse(std::string_view id) {
  // POSIX names carry a code set after "." and a modifier after "@"; neither matters here.
  const std::size_t cut = id.find_first_of(".@");
  if (cut != std::string_view::npos) id = id.substr(0, cut);

  std::vector<std::string_view> parts;
  constexpr std::size_t kMaxParts = 8;  // a real locale id has at most four subtags
  while (!id.empty() && parts.size() < kMaxParts) {
    // "zh-Hant-TW" gives "zh", "Hant" and "TW". A doubled separator yields an empty part, which
    // fits no role below; a leading one makes the language empty and so the whole locale.
    const std::size_t sep = id.find_first_of("_-");
    parts.push_back(id.substr(0, sep));
    if (sep == std::string_view::npos) break;
    id.remove_prefix(sep + 1);
  }
  if (parts.empty()) return {};

  std::string language = lower(parts[0]);
  if (language == "c" || language == "posix" || language.size() < 2 || language.size() > 8 ||
      !allAlpha(language)) {
    return {};
  }
  // The loop goes on after a match, so a replacement must not also stand further down as an old
  // code.
  for (const auto& [old, replacement] : kDeprecatedLanguages) {
    if (language == old) language = std::string(replacement);
  }

  std::string script;
  std::string country;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    // A script counts only before the country: "zh_TW_Hant" loses "Hant". A country is two letters
    // or three digits, as in "es-419". The first match wins and parts that fit neither are
    // skipped, so "de-1996-DE" gives country DE.
    if (script.empty() && country.empty() && p.size() == 4 && allAlpha(p)) {
      script = std::string(p);
    } else if (country.empty() && ((p.size() == 2 && allAlpha(p)) || (p.size() == 3 && allDigit(p)))) {
      country = std::string(p);
    }
  }
  return AppLocale(std::move(language), std::move(script), std::move(country));
}

std::string AppLocale::toString() const {
  std::string out = language_;
  if (!script_.empty()) out += "_" + script_;
  if (!country_.empty()) out += "_" + country_;
  return out;
}

std::string AppLocale::toLowerString() const { return lower(toString()); }

std::string AppLocale::languageAndCountry() const {
  return country_.empty() ? language_ : language_ + "_" + country_;
}

std::string AppLocale::toLanguageTag() const {
  // ICU is thus given a real language, whereas toString() returns empty text for the same locale.
  if (language_.empty()) return "en";
  std::string out = language_;
  if (!script_.empty()) out += "-" + script_;
  if (!country_.empty()) out += "-" + country_;
  return out;
}

}  // namespace moravin
