// The completion tone as the editors trigger it: which plays reach the tone player, with
// which files, and that the real player takes two quick plays of a committed tone.
#include "utils/audio_util/audio_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/platform/platform_test_host.h"
#include "audio_player/audio_player_plugin.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

class AudioUtilTest : public test::PluginClientTest {
 protected:
  AudioUtilTest() : PluginClientTest("AudioPlayerPlugin", audio_player_plugin_register_with_registrar) {}
  void SetUp() override {
    g_setenv("MORAVIN_AUDIO_SINK", "fakesink", TRUE);
    PluginClientTest::SetUp();
    if (IsSkipped()) return;
    AudioUtil::Settings s;
    s.toneOn = [this] { return toneOn_; };
    s.toneFile = [this] { return toneFile_; };
    s.resolveAsset = [](std::string_view asset) { return std::filesystem::path(moravin::test::sourceDir()) / asset; };
    AudioUtil::install(std::move(s));
  }
  void TearDown() override { AudioUtil::install({}); }

  // Answers the tone player's calls itself and records them.
  void recordCalls() {
    host_->fakeChannel(kAudioPlayerChannel, [this](MethodCall& call) {
      calls_.push_back(call.name() + " " + call.args()["playerId"].asString() + " " +
                       call.args()["url"].asString() + (call.args()["loop"].asBool(false) ? " loop" : ""));
      call.respond(MethodResponse::success(true));
    });
  }
  static std::string asset(const char* file) {
    return (std::filesystem::path(moravin::test::sourceDir()) / "assets/audio" / file).string();
  }

  bool toneOn_ = true;
  std::string toneFile_ = "ding.mp3";
  std::vector<std::string> calls_;
};

TEST_F(AudioUtilTest, TonesOffLeaveThePlayerUntouched) {
  recordCalls();
  toneOn_ = false;
  AudioUtil::playTone();
  AudioUtil::playTone();
  EXPECT_TRUE(calls_.empty());
}

TEST_F(AudioUtilTest, EachCompletionPlaysTheChosenToneOnTheOnePlayer) {
  recordCalls();
  struct Case {
    const char* stored;
    const char* played;
  };
  const Case kCases[] = {{"ding.mp3", "ding.mp3"}, {"coin.wav", "coin.wav"},   {"drop.wav", "drop.wav"},
                         {"", "ding.mp3"},         {"../x.wav", "ding.mp3"},   {"/etc/passwd", "ding.mp3"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    calls_.clear();
    toneFile_ = c.stored;
    // Two completions in quick succession: two plays from the start, the second replacing
    // the first on the same player.
    AudioUtil::playTone();
    AudioUtil::playTone();
    const std::string play = "play tone " + asset(c.played);
    EXPECT_EQ(calls_, (std::vector<std::string>{play, play}));
  }
}

TEST_F(AudioUtilTest, PreviewPlaysOnlyTheThreeTones) {
  recordCalls();
  toneOn_ = false;  // the preview does not depend on the completion setting
  EXPECT_TRUE(AudioUtil::playAssetSource("drop.wav"));
  EXPECT_TRUE(AudioUtil::playAssetSource("../../secret.wav"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"play tone " + asset("drop.wav"), "play tone " + asset("ding.mp3")}));
}

TEST_F(AudioUtilTest, TheRealPlayerRestartsATone) {
  for (const EToneSound& tone : EToneSound::values()) {
    SCOPED_TRACE(std::string(tone.file));
    EXPECT_TRUE(AudioUtil::playAssetSource(tone.file));
    EXPECT_TRUE(AudioUtil::playAssetSource(tone.file));
  }
  AudioUtil::player().release();
}

}  // namespace
}  // namespace moravin
