// Every typed client turns a failed or malformed plug-in answer into an empty
// result and a log line naming the channel, never into a value or a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio_player/audio_player_plugin.h"
#include "file_selector/file_selector_plugin.h"
#include "platform_test_host.h"
#include "screen_info/screen_info_plugin.h"
#include "system_theme/system_theme_plugin.h"
#include "utils/platform/audio_player.h"
#include "utils/platform/file_selector.h"
#include "utils/platform/screen_info.h"
#include "utils/platform/system_theme.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

// Runs a table of clients against a table of bad answers, so that each pair is tried. A client
// first gets its well-formed answer and must produce something, which proves that the later empty
// results come from the bad answer. The values and tables are namespace constants built from top
// to bottom, so kRect must stay above kScreen, and both above kClients.
const Value kRect = Value::Map{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}};
const Value kScreen = Value::Map{{"frame", kRect}, {"visibleFrame", kRect}, {"scaleFactor", 1.0}};

struct Client {
  const char* name;
  const char* channel;
  Value goodAnswer;  // what a working plug-in answers
  // Makes the typed call and reduces its result to whether there is one, so clients with different
  // return types share one loop.
  std::function<bool()> answersSomething;
};

// The dark preference answers false on purpose: has_value() is still true for it, so a genuine
// "no" is kept apart from no answer.
const Client kClients[] = {
    {"audio play", kAudioPlayerChannel, true, [] { return AudioPlayer().play("/tmp/tone.wav"); }},
    {"image picker", kFileSelectorChannel, "/tmp/me.png", [] { return FileSelector().openImage().has_value(); }},
    {"main screen", kScreenInfoChannel, kScreen, [] { return ScreenInfo::getMainScreen().has_value(); }},
    {"screen list", kScreenInfoChannel, Value::List{kScreen}, [] { return !ScreenInfo::getScreenList().empty(); }},
    {"accent colour", kSystemThemeChannel, "#102030", [] { return SystemTheme::accentColor().has_value(); }},
    {"prefers dark", kSystemThemeChannel, false, [] { return SystemTheme::prefersDark().has_value(); }},
};

struct Answer {
  const char* name;
  // nullptr: the handler returns without answering.
  std::function<MethodResponse(const Value& goodAnswer)> make;
};

const Answer kAnswers[] = {
    // The details carry a well-formed value, which must not be taken for the answer.
    {"error", [](const Value& good) { return MethodResponse::error("broken", "the desktop said no", good); }},
    {"not implemented", [](const Value&) { return MethodResponse::notImplemented(); }},
    {"no answer from the handler", nullptr},
    {"a number where none belongs", [](const Value&) { return MethodResponse::success(Value(int64_t{7})); }},
    {"a map of the wrong shape",
     [](const Value&) {
       // The frame is text instead of a map, and the other two keys of a screen are absent.
       return MethodResponse::success(Value::Map{{"frame", "wide"}});
     }},
};

TEST(PlatformClients, FailedOrMalformedAnswersAreEmptyAndLogged) {
  test::PlatformHost* host = test::platformHost();
  if (!host) GTEST_SKIP() << "no display";
  for (const Client& client : kClients) {
    SCOPED_TRACE(client.name);
    host->fakeChannel(client.channel,
                      [&](MethodCall& call) { call.respond(MethodResponse::success(client.goodAnswer)); });
    EXPECT_TRUE(client.answersSomething()) << "the well-formed answer";
    for (const Answer& answer : kAnswers) {
      SCOPED_TRACE(answer.name);
      host->fakeChannel(client.channel, [&](MethodCall& call) {
        // With a null make the handler returns and leaves the call unanswered; the client must
        // still come back with an empty result.
        if (answer.make) call.respond(answer.make(client.goodAnswer));
      });
      // Cleared just before the call, so a line logged for the previous answer cannot satisfy the
      // check below.
      test::CapturedLog::clear();
      EXPECT_FALSE(client.answersSomething());
      EXPECT_TRUE(test::CapturedLog::contains(client.channel)) << test::CapturedLog::all();
    }
  }
}

}  // namespace
}  // namespace moravin
