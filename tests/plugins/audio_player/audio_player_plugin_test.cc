// The audio plug-in's answers to bad play arguments: an error result, nothing played; and
// GStreamer started by the first sound, not by the plug-in's registration at launch.
#include "audio_player/audio_player_plugin.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "embedder/method_channel.h"
#include "embedder/plugin_registry.h"

namespace {

using embedder::MethodResponse;
using embedder::Value;

// Drives the audio plug-in through a messenger, as a caller would, and checks the kind and code of
// its answers. Malformed play arguments must give "bad_arguments" and leave GStreamer
// uninitialised; well-formed ones for a missing file must start it and give "play_failed". The
// order matters: GStreamer stays initialised once started, so the malformed cases have to come
// first.
TEST(AudioPlayerPlugin, PlayWithBadArgumentsIsAnErrorNotAWarning) {
  g_setenv("MORAVIN_AUDIO_SINK", "fakesink", TRUE);
  embedder::Messenger messenger;
  embedder::PluginRegistrar registrar("AudioPlayerPlugin", messenger, nullptr);
  audio_player_plugin_register_with_registrar(&registrar);
  EXPECT_FALSE(gst_is_initialized());
  auto call = [&](const std::string& method, Value args) {
    // A call that gets no reply keeps this value and fails the checks below. The reply is written
    // by reference, so it must arrive before sendNow returns.
    MethodResponse answer = MethodResponse::notImplemented();
    messenger.sendNow(kAudioPlayerChannel, method, std::move(args), [&](const MethodResponse& r) { answer = r; });
    return answer;
  };

  const std::string missing = "/nonexistent/moravin-audio-test.oga";
  struct Case {
    const char* name;
    Value args;
  };
  const Case kBad[] = {
      {"volume above full", Value::Map{{"url", missing}, {"volume", 50.0}}},
      {"negative volume", Value::Map{{"url", missing}, {"volume", -0.1}}},
      {"volume not a number", Value::Map{{"url", missing}, {"volume", std::nan("")}}},
      {"volume as text", Value::Map{{"url", missing}, {"volume", "1"}}},
      {"no address", Value::Map{{"volume", 1.0}}},
      {"address not text", Value::Map{{"url", int64_t{7}}}},
      {"empty address", Value::Map{{"url", ""}}},
      {"arguments not a map", Value(missing)},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.name);
    const MethodResponse r = call("play", c.args);
    EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
    EXPECT_EQ(r.errorCode(), "bad_arguments");
  }
  // One check after the loop is enough, since a start by any case would still show here.
  EXPECT_FALSE(gst_is_initialized()) << "nothing was to be played";

  // Well-formed arguments reach the player, which reports the missing file itself.
  for (const Value& volume : {Value(0.0), Value(int64_t{1}), Value()}) {
    Value::Map args{{"url", missing}};
    // A null volume stands for leaving the key out, so the loop covers a decimal, an integer and
    // no volume.
    if (!volume.isNull()) args["volume"] = volume;
    const MethodResponse r = call("play", args);
    EXPECT_EQ(r.kind(), MethodResponse::Kind::error);
    EXPECT_EQ(r.errorCode(), "play_failed");
    EXPECT_TRUE(gst_is_initialized());
  }
  // Releasing must succeed even though no sound was ever played.
  EXPECT_EQ(call("release", Value::Map{}).kind(), MethodResponse::Kind::success);
}

}  // namespace
