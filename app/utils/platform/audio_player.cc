/*
 * Turns each player operation into one plug-in call that carries the player's id; only play()
 * reads the answer, while stop() and release() discard it.
 */
#include "utils/platform/audio_player.h"

#include "utils/platform/platform_call.h"

namespace moravin {

namespace {
constexpr const char* kChannel = "moravin/audio_player";
}

AudioPlayer::AudioPlayer(std::string playerId) : playerId_(std::move(playerId)) {}

bool AudioPlayer::play(const std::string& url, bool loop, std::optional<double> volume) {
  embedder::Value::Map args{{"playerId", playerId_}, {"url", url}, {"loop", loop}};
  // Without a volume the key is absent from the map rather than sent as null.
  if (volume) args["volume"] = *volume;
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kChannel, "play", std::move(args));
  // invoke() has already logged a plug-in failure, so nothing is added here.
  if (!answer) return false;
  if (answer->type() != embedder::Value::Type::boolean) {
    PlatformCall::logUnexpected(kChannel, "play", "not a boolean");
    return false;
  }
  return answer->asBool();
}

void AudioPlayer::stop() { (void)PlatformCall::invoke(kChannel, "stop", {{"playerId", playerId_}}); }

void AudioPlayer::release() { (void)PlatformCall::invoke(kChannel, "release", {{"playerId", playerId_}}); }

}  // namespace moravin
