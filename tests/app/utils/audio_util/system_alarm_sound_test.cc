// Where the alarm sound is found: the first data directory holding the theme's file.
#include "utils/audio_util/system_alarm_sound.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

namespace moravin {
namespace {

TEST(SystemAlarmSound, FirstDataDirectoryWithTheThemeFileWins) {
  g_autofree char* made = g_dir_make_tmp("moravin-alarm-XXXXXX", nullptr);
  // Stops here on failure, as a path cannot be built from a null pointer.
  ASSERT_NE(made, nullptr);
  const std::filesystem::path root(made);
  const auto place = [&](const char* dir, const char* file) {
    const std::filesystem::path path = root / dir / "sounds/freedesktop/stereo" / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  };
  // This directory has the theme's folder but another file in it, so finding the folder alone must
  // not end the search.
  place("empty", "bell.oga");
  const auto user = place("user", "alarm-clock-elapsed.wav");
  const auto system = place("system", "alarm-clock-elapsed.oga");
  const std::string e = (root / "empty").string(), u = (root / "user").string(), s = (root / "system").string();

  // Both extensions count, and the order of the directories decides: with user first its .wav is
  // found, with system first its .oga.
  EXPECT_EQ(SystemAlarmSound::find({e, u, s}), user);
  EXPECT_EQ(SystemAlarmSound::find({s, u}), system);
  EXPECT_EQ(SystemAlarmSound::find({e, (root / "missing").string()}), std::nullopt);
  EXPECT_EQ(SystemAlarmSound::find({}), std::nullopt);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace moravin
