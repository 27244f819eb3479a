// The audio client against the real plug-in (GStreamer, fake sink) and the
// arguments it sends for each call.
#include "utils/platform/audio_player.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "platform_test_host.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;
using embedder::Value;

// A 50 ms mono 8 kHz 16-bit PCM WAV file of silence.
void writeSilence(const std::string& path) {
  constexpr std::uint32_t kRate = 8000, kSamples = 400, kDataBytes = kSamples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + kDataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // channels
  u32(kRate);
  u32(kRate * 2);  // bytes per second
  u16(2);          // bytes per frame
  u16(16);         // bits per sample
  out.write("data", 4);
  u32(kDataBytes);
  const std::vector<char> silence(kDataBytes, 0);
  out.write(silence.data(), kDataBytes);
}

// A fresh folder for the test's sound file, removed afterwards.
struct TempDir {
  TempDir() {
    g_autofree char* made = g_dir_make_tmp("moravin-audio-XXXXXX", nullptr);
    if (made) path = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

class AudioPlayerClientTest : public test::PluginClientTest {
 protected:
  AudioPlayerClientTest() : PluginClientTest("AudioPlayerPlugin", audio_player_plugin_register_with_registrar) {}
  void SetUp() override {
    // The plug-in reads the sink when it makes a player.
    g_setenv("MORAVIN_AUDIO_SINK", "fakesink", TRUE);
    PluginClientTest::SetUp();
  }

  TempDir dir_;
};

TEST_F(AudioPlayerClientTest, PlaysStopsAndReleasesARealFile) {
  const std::string file = dir_.path + "/tone.wav";
  writeSilence(file);
  g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);

  AudioPlayer player("tone");
  EXPECT_TRUE(player.play(file));
  EXPECT_TRUE(player.play(uri, /*loop=*/true, 0.5));  // a second play replaces the first
  player.stop();
  EXPECT_TRUE(player.play(file, false, 0.0));  // a stopped player plays again
  player.release();
  EXPECT_TRUE(player.play(file));  // a released id gets a new player
  player.release();
}

TEST_F(AudioPlayerClientTest, RefusedPlaysAnswerFalseWithTheReasonLogged) {
  const std::string file = dir_.path + "/tone.wav";
  writeSilence(file);
  struct Case {
    const char* name;
    std::string url;
    std::optional<double> volume;
    const char* logged;
  };
  const Case kCases[] = {
      {"missing file", dir_.path + "/none.wav", std::nullopt, "play_failed"},
      {"volume above full", file, 1.5, "bad_arguments"},
      {"negative volume", file, -0.25, "bad_arguments"},
      {"empty address", "", std::nullopt, "bad_arguments"},
  };
  AudioPlayer player;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::CapturedLog::clear();
    EXPECT_FALSE(player.play(c.url, false, c.volume));
    EXPECT_TRUE(test::CapturedLog::contains(c.logged)) << test::CapturedLog::all();
  }
  player.release();
}

TEST_F(AudioPlayerClientTest, SendsItsPlayerIdWithEveryCall) {
  std::vector<std::pair<std::string, Value>> calls;
  host_->fakeChannel(kAudioPlayerChannel, [&](MethodCall& call) {
    calls.emplace_back(call.name(), call.args());
    call.respond(MethodResponse::success(true));
  });

  AudioPlayer alarm("alarm");
  EXPECT_TRUE(alarm.play("file:///a.wav", true, 0.25));
  AudioPlayer tone;  // the plug-in's default player
  EXPECT_TRUE(tone.play("/b.wav"));
  alarm.stop();
  alarm.release();

  const std::vector<std::pair<std::string, Value>> expected = {
      {"play", Value::Map{{"playerId", "alarm"}, {"url", "file:///a.wav"}, {"loop", true}, {"volume", 0.25}}},
      {"play", Value::Map{{"playerId", "default"}, {"url", "/b.wav"}, {"loop", false}}},  // no volume: full
      {"stop", Value::Map{{"playerId", "alarm"}}},
      {"release", Value::Map{{"playerId", "alarm"}}},
  };
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].first, expected[i].first);
    EXPECT_TRUE(calls[i].second == expected[i].second);
  }
}

}  // namespace
}  // namespace moravin
