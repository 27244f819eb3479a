// The image picker client's call and its reading of the answers. The real plug-in opens
// a modal chooser, so a fake handler on its channel stands in for it.
#include "utils/platform/file_selector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "file_selector/file_selector_plugin.h"
#include "platform_test_host.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

// Checks both directions of the image picker's channel: the method name and arguments a call
// sends, and the result read from each answer. Each test walks a table, and each row installs a
// new handler before making its call. The handlers capture locals of the loop by reference, so a
// handler must be replaced before the next row calls the client.
TEST(FileSelectorClient, SendsOpenImageWithTheTitleWhenGiven) {
  test::PlatformHost* host = test::platformHost();
  if (!host) GTEST_SKIP() << "no display";
  struct Case {
    const char* name;
    std::string title;
    Value expectedArgs;
  };
  const Case kCases[] = {
      {"no title: the chooser's own", "", Value::Map{}},
      {"a title", "Choose an avatar", Value::Map{{"title", "Choose an avatar"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string method;
    Value args;
    host->fakeChannel(kFileSelectorChannel, [&](MethodCall& call) {
      method = call.name();
      args = call.args();
      // An answer without a value is enough, since this test discards the result and looks at the
      // request only.
      call.respond(MethodResponse::success());
    });
    (void)FileSelector().openImage(c.title);
    EXPECT_EQ(method, "openImage");
    // With the empty title the map must have no "title" key at all, not one holding empty text.
    EXPECT_TRUE(args == c.expectedArgs);
  }
}

TEST(FileSelectorClient, AnswersThePathOrNoneWhenCancelled) {
  test::PlatformHost* host = test::platformHost();
  if (!host) GTEST_SKIP() << "no display";
  struct Case {
    const char* name;
    Value answer;
    std::optional<std::string> expected;
    // Whether the log must name the channel. Cancelling and an empty path are ordinary outcomes; a
    // list in place of text is malformed.
    bool logged;
  };
  const Case kCases[] = {
      {"chosen", "/home/u/Pictures/me.png", "/home/u/Pictures/me.png", false},
      {"cancelled", Value(), std::nullopt, false},
      {"empty path", "", std::nullopt, false},
      {"not a path", Value::List{"/a.png"}, std::nullopt, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    host->fakeChannel(kFileSelectorChannel, [&](MethodCall& call) { call.respond(MethodResponse::success(c.answer)); });
    test::CapturedLog::clear();
    EXPECT_EQ(FileSelector().openImage(), c.expected);
    EXPECT_EQ(test::CapturedLog::contains(kFileSelectorChannel), c.logged) << test::CapturedLog::all();
  }
}

}  // namespace
}  // namespace moravin
