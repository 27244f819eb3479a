/*
 * Checks the upgrade and holiday models on complete, partial, null and wrongly typed JSON.
 * UpgradeInfo also derives a display version and a build number from its version text. A wrong
 * type rejects the whole object or, for holidays, the whole list.
 */
#include "services/launch/model/holiday_resp.h"
#include "services/launch/model/upgrade_info.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using J = nlohmann::ordered_json;

// Empty optionals mean that no version was found, which is distinct from build 0, where one was
// found but its build does not fit.
struct VersionCase {
  const char* version;
  std::optional<std::string> display;
  std::optional<std::int64_t> build;
};

// Four number groups are needed, and text around them is skipped: 2-1-0-57 gives display 2.1.0 and
// build 57, while 2.1.0 has three groups and gives neither.
const VersionCase kVersions[] = {
    {"2.1.0.57", "2.1.0", 57},
    {"2-1-0-57", "2.1.0", 57},
    {"v2.1.0.57-beta", "2.1.0", 57},
    {"release 10.20.30.4000 for linux", "10.20.30", 4000},
    {"2.1.0", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"1.2.3.99999999999999999999", "1.2.3", 0},  // beyond 64 bits: build 0, never an overflow
    {"\xD9\xA1.\xD9\xA2.\xD9\xA3.\xD9\xA4", std::nullopt, std::nullopt},  // Arabic-Indic digits are not digits here
    {"2.1\n0.57", std::nullopt, std::nullopt},                            // a line break is no separator
};

TEST(UpgradeInfo, VersionDerivation) {
  for (const auto& c : kVersions) {
    SCOPED_TRACE(c.version);
    const auto info = UpgradeInfo::fromJson(J{{"version", c.version}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->displayVersion, c.display);
    EXPECT_EQ(info->build, c.build);
  }
}

TEST(UpgradeInfo, ReadingAndWriting) {
  const J full = {{"version", "2.1.0.57"}, {"url", "https://x/y"}, {"md5", "abc"},
                  {"hint", "notes"},       {"silent", 1},          {"force", 1}};
  const auto info = UpgradeInfo::fromJson(full);
  ASSERT_TRUE(info);
  // The derived display version and build must stay out of the written JSON, or it would differ
  // from the keys read.
  EXPECT_EQ(info->toJson(), full);
  EXPECT_TRUE(UpgradeInfo::fromJson(J::object()));
  EXPECT_TRUE(UpgradeInfo::fromJson(J{{"version", nullptr}, {"force", nullptr}}));
  EXPECT_FALSE(UpgradeInfo::fromJson(J{{"version", 2}}));
  EXPECT_FALSE(UpgradeInfo::fromJson(J{{"force", "1"}}));
  EXPECT_FALSE(UpgradeInfo::fromJson(J::array()));

  EXPECT_EQ(UpgradeInfo::parseBuild(" 57 "), 57);
  EXPECT_EQ(UpgradeInfo::parseBuild("57a"), 0);
  EXPECT_EQ(UpgradeInfo::parseBuild(""), 0);
  // This is 2^63, one above the largest signed 64-bit value; it gives 0 instead of wrapping to a
  // negative build.
  EXPECT_EQ(UpgradeInfo::parseBuild("9223372036854775808"), 0);
}

TEST(Holiday, ListsReadStrictlyAndWriteBack) {
  const J groups = J::parse(R"([{"lang":"chs","data":[{"type":1,"date":"2024-10-01"},{"type":9,"date":"x"}]},
                                {"lang":null},{"data":null}])");
  const auto read = HolidayResp::fromJsonList(groups);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].data.size(), 2u);
  EXPECT_EQ((*read)[0].data[1].type, 9) << "unknown types are kept (and ignored by the lists)";
  EXPECT_EQ((*read)[0].toJson().dump(),
            R"({"lang":"chs","data":[{"type":1,"date":"2024-10-01"},{"type":9,"date":"x"}]})");
  EXPECT_TRUE((*read)[1].lang.empty());
  EXPECT_TRUE((*read)[2].data.empty());

  // J() is JSON null and reads as an empty list, while an object in place of the list is rejected.
  EXPECT_TRUE(HolidayResp::fromJsonList(J())->empty());
  EXPECT_FALSE(HolidayResp::fromJsonList(J::object()));
  EXPECT_FALSE(HolidayResp::fromJsonList(J::parse(R"([{"lang":1}])")));
  // One wrong type inside a single day is enough to reject everything, not just that day.
  EXPECT_FALSE(HolidayResp::fromJsonList(J::parse(R"([{"data":[{"type":"1"}]}])")));
  EXPECT_FALSE(HolidayResp::fromJsonList(J::parse(R"([{"data":{"type":1}}])")));
}

}  // namespace
}  // namespace moravin
