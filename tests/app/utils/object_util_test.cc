/*
 * Pins down which values ObjectUtil counts as empty: nothing at all, empty text, and lists or maps
 * without entries, whether plain, optional or JSON. Numbers and booleans count as present even
 * when zero or false.
 */
#include "utils/object_util.h"

#include <gtest/gtest.h>

#include <set>

namespace moravin {
namespace {

TEST(ObjectUtil, EmptinessFollowsNothingTextListAndMap) {
  using J = nlohmann::ordered_json;
  const std::string none;
  const std::string* absent = nullptr;
  // Typed null pointers, unlike a bare nullptr, make the call go through the handling for pointers
  // to text or lists.
  const std::vector<int>* noList = nullptr;
  const std::vector<int> emptyList, list{1};
  const std::map<std::string, int> emptyMap;
  const std::set<int> emptySet;

  // empty
  EXPECT_TRUE(ObjectUtil::isEmpty(nullptr));
  EXPECT_TRUE(ObjectUtil::isEmpty(""));
  EXPECT_TRUE(ObjectUtil::isEmpty(none));
  EXPECT_TRUE(ObjectUtil::isEmpty(absent));
  EXPECT_TRUE(ObjectUtil::isEmpty(std::optional<std::string>{}));
  EXPECT_TRUE(ObjectUtil::isEmpty(emptyList));
  EXPECT_TRUE(ObjectUtil::isEmpty(emptyMap));
  // A default-built JSON value is null, which counts as nothing.
  EXPECT_TRUE(ObjectUtil::isEmpty(J()));
  EXPECT_TRUE(ObjectUtil::isEmpty(J("")));
  EXPECT_TRUE(ObjectUtil::isEmpty(J::array()));
  EXPECT_TRUE(ObjectUtil::isEmpty(J::object()));
  // present
  EXPECT_FALSE(ObjectUtil::isEmpty(0));
  EXPECT_FALSE(ObjectUtil::isEmpty(false));
  EXPECT_FALSE(ObjectUtil::isEmpty(0.0));
  EXPECT_FALSE(ObjectUtil::isEmpty(emptySet));  // only lists and maps count
  EXPECT_FALSE(ObjectUtil::isEmpty(list));
  EXPECT_FALSE(ObjectUtil::isEmpty(J(0)));
  EXPECT_FALSE(ObjectUtil::isEmpty(J(false)));
  // Whitespace is content: a single space is not trimmed away before the check.
  EXPECT_TRUE(ObjectUtil::isNotEmpty(" "));
  EXPECT_TRUE(ObjectUtil::isNotEmpty(std::string(" ")));
  EXPECT_FALSE(ObjectUtil::isNotEmpty(""));

  EXPECT_TRUE(ObjectUtil::isEmptyList(noList));
  EXPECT_TRUE(ObjectUtil::isEmptyList(&emptyList));
  EXPECT_TRUE(ObjectUtil::isEmptyList(std::optional<std::vector<int>>{}));
  EXPECT_FALSE(ObjectUtil::isEmptyList(&list));
}

}  // namespace
}  // namespace moravin
