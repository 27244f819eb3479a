/*
 * Turns a stored file name into a known tone, then into a path, and plays it on one shared player.
 * Playback, preview and naming all pass through toneFor, so unknown text becomes ding before a
 * path is built. The installed hooks are read at each use, and an empty one falls back to a
 * default.
 */
#include "utils/audio_util/audio_util.h"

#include <utility>

#include "utils/logger.h"

namespace moravin {

namespace {

constexpr std::string_view kAudioDir = "assets/audio/";

AudioUtil::Settings& settings() {
  static AudioUtil::Settings s;
  return s;
}

}  // namespace

// Replaces the whole set, so a hook left empty here goes back to its default.
void AudioUtil::install(Settings s) { settings() = std::move(s); }

AudioPlayer& AudioUtil::player() {
  static AudioPlayer tonePlayer("tone");
  return tonePlayer;
}

EToneSound AudioUtil::toneFor(std::string_view file) { return EToneSound::getByFile(file).value_or(EToneSound::ding); }

std::filesystem::path AudioUtil::tonePath(const EToneSound& tone) {
  std::string asset(kAudioDir);
  asset.append(tone.file);
  if (settings().resolveAsset) return settings().resolveAsset(asset);
  return asset;
}

void AudioUtil::playTone() {
  if (settings().toneOn && !settings().toneOn()) return;
  const std::string file = settings().toneFile ? settings().toneFile() : std::string(EToneSound::ding.file);
  const EToneSound tone = toneFor(file);
  // The names differ only when toneFor fell back to ding.
  if (tone.file != file) Logger::info("audio", "unknown completion tone '{}', playing {}", file, tone.file);
  // A play starts from the beginning and replaces what the player played, so a tone
  // still sounding from a quick earlier completion is cut short.
  (void)player().play(tonePath(tone).string());
}

bool AudioUtil::playAssetSource(std::string_view file) {
  return player().play(tonePath(toneFor(file)).string());
}

std::string AudioUtil::getNameByFile(std::string_view file) {
  const EToneSound tone = toneFor(file);
  if (settings().translate) return settings().translate(tone.nameKey);
  return std::string(tone.nameKey);
}

}  // namespace moravin
