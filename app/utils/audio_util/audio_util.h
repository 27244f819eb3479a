// The completion tone and the tone preview, both on the application's one tone player.
// Settings, names and asset locations live in higher layers, so start-up installs them as
// hooks; until then the tone is on, ding, and names are their keys. UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "utils/audio_util/e_tone_sound.h"
#include "utils/platform/audio_player.h"

namespace moravin {

class AudioUtil final {
 public:
  struct Settings {
    std::function<bool()> toneOn;                             // whether completion tones play
    std::function<std::string()> toneFile;                    // the chosen tone's file (stored text)
    std::function<std::string(std::string_view)> translate;   // a name key to its text
    std::function<std::filesystem::path(std::string_view)> resolveAsset;  // "assets/..." to a file
  };

  AudioUtil() = delete;

  static void install(Settings settings);
  // The shared player every tone plays on, made at the first use.
  [[nodiscard]] static AudioPlayer& player();

  // Plays the chosen completion tone from its start, cutting one still sounding. With tones
  // off the player is not touched. A stored file that is not one of the tones plays ding.
  static void playTone();
  // Plays the tone of `file` once (ding for any other text); answers whether it started.
  static bool playAssetSource(std::string_view file);
  // The translated name of the tone of `file`; ding's name for any other text.
  [[nodiscard]] static std::string getNameByFile(std::string_view file);

  // The tone a stored file stands for: only the three known files are ever played.
  [[nodiscard]] static EToneSound toneFor(std::string_view file);
  // Where the asset of a tone lies on disk.
  [[nodiscard]] static std::filesystem::path tonePath(const EToneSound& tone);
};

}  // namespace moravin
