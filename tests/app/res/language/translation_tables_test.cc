/*
 * Checks the compiled translation tables against the JSON files in the source tree and against
 * fixed expectations. readJson gives one language's file as key and text pairs in file order, and
 * the first two tests compare these with the compiled keys, texts and sizes. The later tests query
 * the compiled tables alone, for placeholders that agree between languages, verbatim texts and
 * lookups by code or key. The placeholder tests dereference most lookups directly, so they count
 * on each listed key having a text in every table.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "res/language/text_template.h"
#include "res/language/translation_tables.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using Id = TranslationTables::TableId;
// The tests that loop over languages cover just these tables, so a new TableId goes unchecked
// there until it is added here.
constexpr Id kAll[] = {Id::en, Id::zh_CN, Id::zh_TW, Id::ko};

// The JSON tables in the source tree, with their member order.
std::vector<std::pair<std::string, std::string>> readJson(std::string_view language) {
  const std::string path =
      std::string(moravin::test::sourceDir()) + "/app/res/language/tables/" + std::string(language) + ".json";
  std::ifstream in(path);
  // ordered_json keeps the members in file order, where plain json would sort them by key and
  // defeat the order comparison. The false turns parse exceptions off: a missing or malformed file
  // gives a discarded value, which is not an object.
  const auto doc = nlohmann::ordered_json::parse(in, nullptr, false);
  std::vector<std::pair<std::string, std::string>> out;
  if (!doc.is_object()) {
    ADD_FAILURE() << path << " is not a JSON object";
    return out;
  }
  for (const auto& [key, value] : doc.items()) {
    EXPECT_TRUE(value.is_string()) << language << ": " << key;
    // A non-string value still takes its slot, with an empty text, so the entries after it keep
    // their index.
    out.emplace_back(key, value.is_string() ? value.get<std::string>() : std::string());
  }
  return out;
}

TEST(TranslationTables, CompiledTablesMatchTheJsonFilesInOrder) {
  const auto keys = TranslationTables::keys();
  for (const Id id : kAll) {
    const std::string_view language = TranslationTables::languageKey(id);
    SCOPED_TRACE(std::string(language));
    const auto json = readJson(language);
    // Fatal, because the loop indexes both lists with one counter.
    ASSERT_EQ(json.size(), keys.size()) << "run app/res/language/tables/gen_translation_data.py";
    for (std::size_t i = 0; i < json.size(); ++i) {
      // One inserted key shifts all that follow, so the first mismatch ends the test; differing
      // texts are independent and are each reported.
      ASSERT_EQ(json[i].first, keys[i]) << "key order differs at " << i;
      // "<missing>" keeps an absent key apart from one whose text is empty, which is a valid
      // entry.
      EXPECT_EQ(TranslationTables::text(id, keys[i]).value_or("<missing>"), json[i].second) << keys[i];
    }
  }
}

TEST(TranslationTables, AllFourTablesHoldTheSameKeys) {
  std::set<std::string> reference;
  for (const auto& [key, text] : readJson("en")) EXPECT_TRUE(reference.insert(key).second) << "duplicate " << key;
  for (const Id id : kAll) {
    std::set<std::string> keys;
    for (const auto& [key, text] : readJson(TranslationTables::languageKey(id))) keys.insert(key);
    EXPECT_EQ(keys, reference) << TranslationTables::languageKey(id);
    EXPECT_EQ(TranslationTables::table(id).size(), reference.size());
  }
}

TEST(TranslationTables, TemplatePlaceholdersAgreeAcrossLanguages) {
  int templates = 0;
  for (const std::string_view key : TranslationTables::keys()) {
    const auto en = TextTemplate::placeholders(*TranslationTables::text(Id::en, key));
    if (!en.empty()) ++templates;
    for (const Id id : kAll) {
      const std::string_view text = *TranslationTables::text(id, key);
      EXPECT_EQ(TextTemplate::placeholders(text), en) << key << " in " << TranslationTables::languageKey(id);
      std::vector<TextTemplate::Kind> kinds;
      EXPECT_TRUE(TextTemplate::kinds(text, kinds)) << key << " has a malformed placeholder";
    }
  }
  // The nineteen message templates, with "notifyAdvance" and friends among them, and the
  // seven singular forms of five of them.
  EXPECT_EQ(templates, 26);
  // The total would still hold if one text lost its placeholders while another gained some; naming
  // the templates pins down which keys must have them.
  for (const char* key : {"syncSysCalendarSucceed", "syncSysCalendarFailed", "afterDays", "beforeDays", "unbindTips",
                          "maxLengthInputLimit", "notifyAdvance", "syncSuccess", "selectUp2", "repeatEveryDuration",
                          "calWeekNumber", "subAccountDeleteTips", "subAccountSwitch", "cannotOpenLink",
                          "startupRefusedFile", "startupRefusedCause", "damagedDataFile", "damagedDataLost",
                          "damagedDataCopy"}) {
    EXPECT_FALSE(TextTemplate::placeholders(*TranslationTables::text(Id::en, key)).empty()) << key;
  }
}

// A count form ("afterDays_one", "syncSuccess_one_other") stands beside its template and
// takes the same arguments in every language.
TEST(TranslationTables, CountFormsMatchTheirTemplates) {
  int forms = 0;
  for (const std::string_view key : TranslationTables::keys()) {
    // npos is the largest size_t, so min gives the earlier suffix, or npos when neither occurs.
    // "syncSuccess_one_other" has "_one" at 11 and "_other" at 15: the cut is 11 and the base
    // "syncSuccess".
    const auto cut = std::min(key.find("_one"), key.find("_other"));
    if (cut == std::string_view::npos) continue;
    ++forms;
    const std::string_view base = key.substr(0, cut);
    for (const Id id : kAll) {
      const auto text = TranslationTables::text(id, base);
      ASSERT_TRUE(text) << key << " has no template " << base;
      EXPECT_EQ(TextTemplate::placeholders(*TranslationTables::text(id, key)), TextTemplate::placeholders(*text)) << key;
    }
  }
  // Without this the test would pass unnoticed if the suffixes were renamed and the loop skipped
  // every key.
  EXPECT_GT(forms, 0) << "no count form found";
}

struct Quoted {
  const char* key;
  Id table;
  const char* text;
};

// Texts quoted word for word, spaces and empty texts included.
const Quoted kQuoted[] = {
    {"appName", Id::ko, "Moravin"},
    {"confirmCloseApp", Id::en, "Are you sure you want to close Moravin?"},
    {"confirmCloseApp", Id::zh_CN, "确认要退出Moravin吗？"},
    {"auto", Id::zh_CN, "跟随系统"},
    {"korean", Id::en, "한국인"},
    {"countdownPassed", Id::en, "passed "},
    {"countdownDays", Id::en, " days"},
    {"countdownLeft", Id::en, ""},
    {"countdownLeft", Id::ko, ""},
    {"pickerYear", Id::en, ""},
    {"pickerHour", Id::en, "H"},
    {"repeatEveryDuration", Id::zh_CN, "每 %d%s 重复"},
    {"syncSuccess", Id::en, "Upload %d records. Download %d records."},
    {"calWeekNumber", Id::ko, "%d주차"},
    {"lunarCalDips", Id::en, ""},
    {"lunarCalDips", Id::ko, "음"},
    {"lunarCalMonthRun", Id::zh_TW, "閏"},
    {"lunarCalMonth12", Id::ko, "腊月"},
    {"lunarCalDay31", Id::en, "卅一"},
    {"solarTerms4", Id::zh_TW, "驚蟄"},
    {"festivalSolor1003", Id::zh_CN, ""},
    {"festivalSolor2003", Id::zh_TW, "建军节"},
    {"festivalLunar20004", Id::ko, ""},
    {"festivalSolor4001", Id::en, "Martin Luther King, Jr. Day"},
    {"noteDelelteTips", Id::en, "Are you sure you want to delete it？"},
    {"contractUs", Id::en, "Contract Us"},
    {"eventDeleteFuture", Id::en, "Delete all current and future events"},
    {"userAgreementTitle", Id::zh_CN, "用户协议"},
    {"userAgreementTitle", Id::en, ""},
    {"userAgreementSubContent4_4", Id::zh_TW, ""},
    {"privacyPolicySubContent6_3", Id::en, ""},
    {"privacyPolicySubTitle8", Id::ko, ""},
};

TEST(TranslationTables, QuotedTextsStandVerbatim) {
  for (const Quoted& q : kQuoted) {
    SCOPED_TRACE(std::string(q.key) + " in " + std::string(TranslationTables::languageKey(q.table)));
    // Compared as optionals, so an expected "" demands a key that exists with an empty text; a
    // missing key gives nullopt and fails.
    EXPECT_EQ(TranslationTables::text(q.table, q.key), std::optional<std::string_view>(q.text));
  }
}

TEST(TranslationTables, ProductNameAppearsInEveryLanguage) {
  for (const char* key : {"appName", "confirmCloseApp", "syncSysCalendarTips", "multiSyncMacTip"}) {
    for (const Id id : kAll) {
      EXPECT_NE(TranslationTables::text(id, key)->find("Moravin"), std::string_view::npos)
          << key << " in " << TranslationTables::languageKey(id);
    }
  }
}

TEST(TranslationTables, LanguageCodesSelectTheirTables) {
  EXPECT_EQ(TranslationTables::byLanguageCode("chs"), Id::zh_CN);
  EXPECT_EQ(TranslationTables::byLanguageCode("cht"), Id::zh_TW);
  EXPECT_EQ(TranslationTables::byLanguageCode("kor"), Id::ko);
  EXPECT_EQ(TranslationTables::byLanguageCode("usa"), Id::en);
  // A code without a table of its own falls back to English, while byLanguageKey matches exactly,
  // case included, and reports an unknown key as nullopt.
  EXPECT_EQ(TranslationTables::byLanguageCode("jpn"), Id::en);
  EXPECT_EQ(TranslationTables::byLanguageKey("zh_TW"), Id::zh_TW);
  EXPECT_EQ(TranslationTables::byLanguageKey("zh_tw"), std::nullopt);
  EXPECT_EQ(TranslationTables::text(Id::en, "noSuchKey"), std::nullopt);
}

}  // namespace
}  // namespace moravin
