/*
 * Looks for the alarm file in the data directories and loops it on the object's own player. Each
 * start() searches again, so a sound theme installed while the program runs is found the next
 * time.
 */
#include "utils/audio_util/system_alarm_sound.h"

#include <glib.h>

#include "utils/logger.h"

namespace moravin {

namespace {
// The theme's own formats, in its preference order.
constexpr const char* kCandidates[] = {"sounds/freedesktop/stereo/alarm-clock-elapsed.oga",
                                       "sounds/freedesktop/stereo/alarm-clock-elapsed.ogg",
                                       "sounds/freedesktop/stereo/alarm-clock-elapsed.wav"};
}  // namespace

// The directory outranks the format: a .wav in the first directory wins over an .oga in the
// second.
std::optional<std::filesystem::path> SystemAlarmSound::find(const std::vector<std::string>& dataDirs) {
  for (const std::string& dir : dataDirs) {
    for (const char* candidate : kCandidates) {
      const std::filesystem::path path = std::filesystem::path(dir) / candidate;
      // With an error code the check does not throw; a directory that cannot be read counts as
      // having no file.
      std::error_code ignored;
      if (std::filesystem::is_regular_file(path, ignored)) return path;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> SystemAlarmSound::find() {
  std::vector<std::string> dirs{g_get_user_data_dir()};
  // GLib owns this null-terminated array, so it is only read and never freed.
  for (const char* const* d = g_get_system_data_dirs(); d && *d; ++d) dirs.emplace_back(*d);
  return find(dirs);
}

bool SystemAlarmSound::start() {
  const std::optional<std::filesystem::path> file = find();
  if (!file) {
    Logger::info("audio", "no alarm sound (sound theme \"freedesktop\" not installed)");
    return false;
  }
  return player_.play(file->string(), /*loop=*/true, kVolume);
}

void SystemAlarmSound::stop() { player_.stop(); }

}  // namespace moravin
