/*
 * Checks how Activity and Notification are read from JSON and written back. In both, a missing or
 * null key gives a default, true for the switch and empty text for the host, while a value of the
 * wrong type makes fromJson return nothing.
 */
#include <gtest/gtest.h>

#include "services/launch/model/activity.h"
#include "services/launch/model/notification.h"

namespace moravin {
namespace {

using J = nlohmann::ordered_json;

struct ActivityCase {
  const char* name;
  const char* json;
  std::optional<bool> enabled;  // nothing: rejected, the previous activity stays
};

// Wrong types are not coerced: 0 and the text "false" give nothing rather than false, whereas null
// counts as missing and gives true.
const ActivityCase kActivity[] = {
    {"empty map", "{}", true},
    {"explicit false", R"({"enableeditautoid":false})", false},
    {"explicit true", R"({"enableeditautoid":true})", true},
    {"null", R"({"enableeditautoid":null})", true},
    {"other keys", R"({"x":1})", true},
    {"wrong type", R"({"enableeditautoid":0})", std::nullopt},
    {"text", R"({"enableeditautoid":"false"})", std::nullopt},
    {"not a map", "[]", std::nullopt},
};

TEST(Activity, FromJsonDefaultsToIdsOnAndRejectsWrongTypes) {
  for (const auto& c : kActivity) {
    SCOPED_TRACE(c.name);
    const auto a = Activity::fromJson(J::parse(c.json));
    // Matching presence first makes it valid to dereference c.enabled below whenever `a` holds a
    // value.
    ASSERT_EQ(a.has_value(), c.enabled.has_value());
    if (a) {
      EXPECT_EQ(a->enableeditautoid, *c.enabled);
      // A default taken from {} must survive being written and read again.
      EXPECT_EQ(Activity::fromJson(a->toJson())->enableeditautoid, *c.enabled);
    }
  }
  EXPECT_EQ(Activity{false}.toJson().dump(), R"({"enableeditautoid":false})");
  // Before any reply the writer acts as with true; only a received false stops ids.
  EXPECT_TRUE(Activity::autoIdEnabled(std::nullopt));
  EXPECT_FALSE(Activity::autoIdEnabled(Activity{false}));
}

TEST(Notification, FromJsonReadsHost) {
  EXPECT_EQ(Notification::fromJson(J::parse(R"({"host":"push.example"})"))->host, "push.example");
  EXPECT_EQ(Notification::fromJson(J::parse("{}"))->host, "");
  EXPECT_EQ(Notification::fromJson(J::parse(R"({"host":null})"))->host, "");
  EXPECT_FALSE(Notification::fromJson(J::parse(R"({"host":3})")).has_value());
  EXPECT_EQ(Notification{"h"}.toJson().dump(), R"({"host":"h"})");
}

}  // namespace
}  // namespace moravin
