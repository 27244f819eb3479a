/*
 * Checks how the stored choice and the desktop locale together decide the application's language,
 * and how texts are then found and filled. A Fixture supplies both inputs from memory, so each
 * test states its whole starting situation. A recognised stored choice wins; an empty or unknown
 * one follows the system. From the result come the locale, the product code and the translation
 * tables, which updateLanguage can switch while the service is running. The last tests cover
 * templates, where argument kinds and counts decide the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "res/language/count_key.h"
#include "res/language/language_service.h"

namespace moravin {
namespace {

// A service over an in-memory choice and a fixed desktop locale.
struct Fixture {
  // The strings must stay ahead of service. Its callbacks read them through this, and members are
  // built in declaration order, so both are filled before the service can ask for them.
  std::string stored;
  std::string system;
  int stores = 0;
  // The callbacks keep a pointer to this Fixture, so a copied or moved Fixture would hold a
  // service still reading the old one. The tests construct each one in place.
  LanguageService service{LanguageService::Store{[this] { return stored; },
                                                 [this](const std::string& v) {
                                                   stored = v;
                                                   ++stores;
                                                 }},
                          [this] { return system; }};
  Fixture(std::string storedChoice, std::string systemLocale)
      : stored(std::move(storedChoice)), system(std::move(systemLocale)) {}
};

struct CodeCase {
  const char* name;
  const char* stored;
  const char* system;
  const char* code;
  const char* startLocale;   // getLanguageLocale
  const char* cancelText;    // "cancel" at start
};

// For Chinese the script decides first: zh-Hans-TW gives chs despite its country. Without a script
// only CN and TW are recognised, so zh_HK and zh_SG end as usa with English texts.
const CodeCase kCodes[] = {
    {"system zh-CN", "", "zh_CN.UTF-8", "chs", "zh_CN", "取消"},
    {"system zh-Hant-TW", "", "zh-Hant-TW", "cht", "zh_TW", "取消"},
    {"system zh-Hans-TW", "", "zh-Hans-TW", "chs", "zh_CN", "取消"},
    {"system zh-TW", "", "zh_TW.UTF-8", "cht", "zh_TW", "取消"},
    {"system zh-HK without script", "", "zh_HK.UTF-8", "usa", "en", "Cancel"},
    {"system zh-SG without script", "", "zh_SG", "usa", "en", "Cancel"},
    {"system fr-FR", "", "fr_FR.UTF-8", "usa", "en", "Cancel"},
    {"system C locale", "", "C.UTF-8", "usa", "en", "Cancel"},
    {"system ko-KR", "", "ko_KR.UTF-8", "kor", "ko", "취소"},
    {"stored ko on a Chinese desktop", "ko", "zh_CN.UTF-8", "kor", "ko", "취소"},
    {"stored en on a Korean desktop", "en", "ko_KR", "usa", "en", "Cancel"},
    {"stored zh_TW", "zh_TW", "en_US", "cht", "zh_TW", "取消"},
    {"unknown stored value follows the system", "fr", "ko_KR", "kor", "ko", "취소"},
};

TEST(LanguageService, LocaleToCodeAndStartLocale) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(c.name);
    Fixture f(c.stored, c.system);
    EXPECT_EQ(f.service.getZQLanguageCode(), c.code);
    // Only language and country are compared, so a Hant system locale appears here as zh_TW.
    EXPECT_EQ(f.service.getLanguageLocale().languageAndCountry(), c.startLocale);
    EXPECT_EQ(f.service.translate("cancel"), c.cancelText);
  }
}

TEST(LanguageService, FollowingTheSystemKeepsItsScriptAndCountry) {
  Fixture f("", "zh_Hant_HK.UTF-8");
  // While following the system, getLocale keeps the HK country and the script, although no table
  // of that name is among the supported ones. The code is still cht because the script settles it.
  EXPECT_EQ(f.service.getLocale(), AppLocale("zh", "Hant", "HK"));
  EXPECT_EQ(f.service.getZQLanguageCode(), "cht");
  EXPECT_TRUE(f.service.isAutoZhHant());
  EXPECT_FALSE(f.service.isAutoZhHans());
  Fixture unsupported("", "de_DE");
  EXPECT_EQ(unsupported.service.getLocale(), LanguageService::defaultLocale());
}

TEST(LanguageService, TextsFollowTheCodeAndTheChineseScripts) {
  // zh-Hant-TW reads Traditional texts, zh-Hans-TW Simplified ones.
  Fixture hant("", "zh-Hant-TW");
  EXPECT_EQ(hant.service.translate("import"), "匯入");
  Fixture hans("", "zh-Hans-TW");
  EXPECT_EQ(hans.service.translate("import"), "导入");
}

// The Chinese table names are fixed, but the table behind a name can differ: when following the
// system, its script can put the same table behind both names.
TEST(LanguageService, KeysExchangeTheChineseTablesOnlyWhenFollowingTheSystem) {
  using Id = TranslationTables::TableId;
  // Returns the table registered under a name, or null if there is none. The cast gives both
  // return statements the same type, which the lambda's deduced return type requires.
  auto tableOf = [](const TranslationLookup::Keys& keys, const char* name) {
    for (const auto& [n, t] : keys) {
      if (n == name) return t;
    }
    return static_cast<const TranslationTables::Table*>(nullptr);
  };
  // Script and country disagree on purpose. Hant wins over CN, so even the name zh_CN leads to the
  // Traditional table; tables are compared by address, not by content.
  Fixture hant("", "zh_Hant_CN");
  EXPECT_EQ(tableOf(hant.service.keys(), "zh_CN"), &TranslationTables::table(Id::zh_TW));
  EXPECT_EQ(tableOf(hant.service.keys(), "zh_TW"), &TranslationTables::table(Id::zh_TW));
  Fixture hans("", "zh_Hans_TW");
  EXPECT_EQ(tableOf(hans.service.keys(), "zh_TW"), &TranslationTables::table(Id::zh_CN));
  // With an explicit choice the system's Hant script has no influence, and each name leads to its
  // own table.
  Fixture chosen("zh_CN", "zh_Hant_TW");
  EXPECT_EQ(tableOf(chosen.service.keys(), "zh_CN"), &TranslationTables::table(Id::zh_CN));
  EXPECT_EQ(tableOf(chosen.service.keys(), "zh_TW"), &TranslationTables::table(Id::zh_TW));
}

// An empty or unrecognised choice is shown as the word for following the system, in the language
// currently in effect. A recognised choice shows that language's own name.
TEST(LanguageService, NameOfTheChoiceIsTranslated) {
  Fixture autoEn("", "en_US");
  EXPECT_EQ(autoEn.service.getZQLanguageName(), "Auto");
  Fixture autoCn("", "zh_CN");
  EXPECT_EQ(autoCn.service.getZQLanguageName(), "跟随系统");
  Fixture korean("ko", "en_US");
  EXPECT_EQ(korean.service.getZQLanguageName(), "한국인");
  Fixture traditional("zh_TW", "en_US");
  EXPECT_EQ(traditional.service.getZQLanguageName(), "繁體中文");
  Fixture bogus("xx", "en_US");
  EXPECT_EQ(bogus.service.getZQLanguageName(), "Auto");
}

TEST(LanguageService, UpdateLanguageStoresAndSwitchesAtOnce) {
  Fixture f("", "en_US.UTF-8");
  int rebuilds = 0;
  // Connected after construction, so the counter sees only later changes: the two updates must
  // give exactly two signals, matching the two stores.
  f.service.signalLocaleChanged().connect([&] { ++rebuilds; });
  EXPECT_EQ(f.service.translate("confirm"), "Confirm");

  f.service.updateLanguage("ko");
  EXPECT_EQ(f.stored, "ko");
  // The new locale, texts and code are read from the same service straight after the call; no
  // restart or second object is needed.
  EXPECT_EQ(f.service.appLocale(), AppLocale("ko"));
  EXPECT_EQ(f.service.translate("confirm"), "확인");
  EXPECT_EQ(f.service.getZQLanguageCode(), "kor");

  f.service.updateLanguage("zh_CN");
  EXPECT_EQ(f.service.translate("confirm"), "确定");
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(f.stores, 2);
}

TEST(LanguageService, FollowSystemAfterStartUsesTheSystemLocaleItself) {
  // On a zh-HK desktop the system locale is not one of the four: its texts come from the
  // later Chinese table, zh_TW.
  Fixture f("en", "zh_HK.UTF-8");
  EXPECT_EQ(f.service.translate("close"), "Close");
  // An empty choice is stored as such and means following the system from now on. Here zh_HK is
  // kept as it is, whereas a service started with the same desktop locale begins in English.
  f.service.updateLanguage("");
  EXPECT_EQ(f.stored, "");
  EXPECT_EQ(f.service.appLocale(), AppLocale("zh", "", "HK"));
  EXPECT_EQ(f.service.translate("close"), "關閉");
  // ...while the product code stays "usa" (zh-HK without a script).
  EXPECT_EQ(f.service.getZQLanguageCode(), "usa");

  // French is not a supported language at all, so following the system ends at English rather than
  // at the system locale.
  Fixture unsupported("ko", "fr_FR");
  unsupported.service.updateLanguage("");
  EXPECT_EQ(unsupported.service.appLocale(), AppLocale("en"));
}

TEST(LanguageService, LookupChainFallsBackToEnglishThenTheKey) {
  TranslationLookup::Keys keys{{"en", &TranslationTables::table(TranslationTables::TableId::en)},
                               {"zh_CN", &TranslationTables::table(TranslationTables::TableId::zh_CN)}};
  TranslationLookup lookup(keys, AppLocale("zh", "", "CN"), AppLocale("en"));
  EXPECT_EQ(lookup.tr("cancel"), "取消");                       // the language-and-country table
  // No table is named zh_SG, so the search goes on to one with the same language and finds zh_CN
  // before it would reach English.
  lookup.setLocale(AppLocale("zh", "", "SG"));
  EXPECT_EQ(lookup.tr("cancel"), "取消");                       // the same language
  lookup.setLocale(AppLocale("ja", "", "JP"));
  EXPECT_EQ(lookup.tr("cancel"), "Cancel");                     // the fallback table
  EXPECT_EQ(lookup.tr("noSuchKey"), "noSuchKey");               // the key itself

  // A key the locale's table lacks is taken from English.
  TranslationTables::Table partial{{"cancel", "取消"}};
  // The key list holds the address of partial, so that table has to outlive the lookup. The
  // fallback works per key: the table is found, but "confirm" is not in it.
  TranslationLookup sparse({{"en", &TranslationTables::table(TranslationTables::TableId::en)}, {"zh_CN", &partial}},
                           AppLocale("zh", "", "CN"), AppLocale("en"));
  EXPECT_EQ(sparse.tr("confirm"), "Confirm");
}

TEST(LanguageService, SupportedLanguagesAndTableReaders) {
  const auto& languages = LanguageService::supportedLanguages();
  ASSERT_EQ(languages.size(), 4u);
  EXPECT_EQ(languages[1].first, "zh_CN");
  EXPECT_EQ(languages[1].second, AppLocale("zh", "", "CN"));
  EXPECT_TRUE(LanguageService::isLanguageSupported("ko"));
  // Choices are matched by their exact stored name, so ko_KR is refused here. The locale check is
  // wider and accepts zh_Hant_HK, which is no stored name either.
  EXPECT_FALSE(LanguageService::isLanguageSupported("ko_KR"));
  EXPECT_TRUE(LanguageService::isLocaleSupported(AppLocale::parse("zh_Hant_HK")));
  EXPECT_FALSE(LanguageService::isLocaleSupported(AppLocale::parse("ja_JP")));
  // The reader returns the raw template with its placeholder unfilled. Unlike translate, it
  // reports an unknown key as nullopt instead of handing back the key.
  EXPECT_EQ(LanguageService::tableText("kor", "calWeekNumber"), "%d주차");
  EXPECT_EQ(LanguageService::tableText("usa", "lunarCalMonthRun"), "闰");
  EXPECT_EQ(LanguageService::tableText("chs", "noSuchKey"), std::nullopt);
}

TEST(LanguageService, TemplatesAreFilledWithTypeCheckedArguments) {
  Fixture f("", "zh_CN");
  EXPECT_EQ(f.service.translate("syncSuccess", 3, 12), "同步完成！上传 3 条记录，下载 12 条记录");
  EXPECT_EQ(f.service.translate("repeatEveryDuration", 2, std::string("周")), "每 2周 重复");
  f.service.updateLanguage("en");
  EXPECT_EQ(f.service.translate("unbindTips", "Google"),
            "After unbinding, you will not be able to login using the Google account! Are you sure you want to unbind?");
  // A long is accepted for "%d", so the check is on the kind of argument, integer or text, and not
  // on its exact width.
  EXPECT_EQ(f.service.translate("afterDays", 5L), "5 days later");
  // Wrong kinds or counts leave the template unfilled rather than reading garbage.
  EXPECT_EQ(f.service.translate("afterDays", "five"), "%d days later");
  // The template wants two numbers and gets one. Nothing is filled in, not even the first
  // placeholder.
  EXPECT_EQ(f.service.translate("syncSuccess", 1), "Upload %d records. Download %d records.");
}

// A count of 1 takes the table's singular form where the language has one; every other
// count, and the languages without a singular, keep the template.
TEST(LanguageService, CountingTemplatesTakeTheFormOfTheirCounts) {
  // One row per language, key and counts. The list must hold one or two counts, because the loop
  // reads the first unconditionally and treats every other size as two.
  struct Case {
    const char* language;
    const char* key;
    std::vector<long long> counts;
    std::string expected;
  };
  // The two counts of syncSuccess are judged separately: {1, 4} gives "1 record" and then "4
  // records", while {4, 1} gives the reverse. Zero takes the plural in English.
  const Case cases[] = {
      {"en", "afterDays", {1}, "1 day later"},
      {"en", "afterDays", {2}, "2 days later"},
      {"en", "beforeDays", {1}, "1 day ago"},
      {"en", "notifyAdvance", {1}, "1 day in advance"},
      {"en", "notifyAdvance", {0}, "0 days in advance"},
      {"en", "damagedDataLost", {1}, "1 record could not be read and is missing."},
      {"en", "syncSuccess", {1, 1}, "Upload 1 record. Download 1 record."},
      {"en", "syncSuccess", {1, 4}, "Upload 1 record. Download 4 records."},
      {"en", "syncSuccess", {4, 1}, "Upload 4 records. Download 1 record."},
      {"en", "syncSuccess", {4, 0}, "Upload 4 records. Download 0 records."},
      {"zh_CN", "syncSuccess", {1, 1}, "同步完成！上传 1 条记录，下载 1 条记录"},
      {"zh_TW", "afterDays", {1}, "1天後"},
      {"ko", "syncSuccess", {1, 2}, "동기화 완료! 1개 업로드, 2개 다운로드"},
  };
  Fixture f("", "en");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key + " " + std::to_string(c.counts[0]));
    // One service runs through all rows, so the language is set anew each time; otherwise a row
    // would inherit the one before it.
    f.service.updateLanguage(c.language);
    // countKey sees the key and the counts but is not given the language. The same counts go to
    // translate as well, since the key only selects the wording and the numbers still have to be
    // filled in.
    const std::string key = c.counts.size() == 1 ? countKey(c.key, {c.counts[0]}) : countKey(c.key, {c.counts[0], c.counts[1]});
    const std::string text = c.counts.size() == 1 ? f.service.translate(key, c.counts[0])
                                                  : f.service.translate(key, c.counts[0], c.counts[1]);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace moravin
