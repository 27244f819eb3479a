/*
 * Checks how AppLocale splits a locale name into language, script and country, and how it joins
 * them again in its several text forms.
 */
#include <gtest/gtest.h>

#include "res/language/app_locale.h"

namespace moravin {
namespace {

struct ParseCase {
  const char* input;
  const char* language;
  const char* script;
  const char* country;
  const char* lower;
};

// Encoding and modifier suffixes are dropped, the old code iw becomes he, and names without a
// usable language, such as C or 1234, give an entirely empty locale.
const ParseCase kCases[] = {
    {"zh_CN.UTF-8", "zh", "", "CN", "zh_cn"},
    {"zh-Hant-TW", "zh", "Hant", "TW", "zh_hant_tw"},
    {"zh_hans_sg", "zh", "Hans", "SG", "zh_hans_sg"},
    {"ko_KR.UTF-8@euro", "ko", "", "KR", "ko_kr"},
    {"en", "en", "", "", "en"},
    {"es-419", "es", "", "419", "es_419"},
    {"iw_IL", "he", "", "IL", "he_il"},
    {"C.UTF-8", "", "", "", ""},
    {"POSIX", "", "", "", ""},
    {"", "", "", "", ""},
    {"1234", "", "", "", ""},
};

TEST(AppLocale, Parse) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.input);
    const AppLocale l = AppLocale::parse(c.input);
    EXPECT_EQ(l.language(), c.language);
    EXPECT_EQ(l.script(), c.script);
    EXPECT_EQ(l.country(), c.country);
    EXPECT_EQ(l.toLowerString(), c.lower);
  }
}

TEST(AppLocale, Forms) {
  // The lower-case parts come back as Hant and TW, so the constructor or the output normalises
  // case. An empty locale still yields the tag "en".
  const AppLocale l("zh", "hant", "tw");
  EXPECT_EQ(l.toString(), "zh_Hant_TW");
  EXPECT_EQ(l.languageAndCountry(), "zh_TW");
  EXPECT_EQ(l.toLanguageTag(), "zh-Hant-TW");
  EXPECT_EQ(AppLocale().toLanguageTag(), "en");
  EXPECT_EQ(AppLocale("ko").languageAndCountry(), "ko");
}

}  // namespace
}  // namespace moravin
