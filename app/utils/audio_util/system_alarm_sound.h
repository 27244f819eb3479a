// The desktop's alarm sound ("alarm-clock-elapsed" of the freedesktop sound theme), looping
// at half volume on a player of its own, so it never cuts a completion tone. Without the
// theme's file there is a log line and silence. UI thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "utils/platform/audio_player.h"

namespace moravin {

class SystemAlarmSound final {
 public:
  static constexpr double kVolume = 0.5;

  // The sound file under the data directories (the user's first, then the system's).
  [[nodiscard]] static std::optional<std::filesystem::path> find(const std::vector<std::string>& dataDirs);
  [[nodiscard]] static std::optional<std::filesystem::path> find();

  // Starts looping; answers whether it plays.
  bool start();
  void stop();

 private:
  AudioPlayer player_{"alarm"};
};

}  // namespace moravin
