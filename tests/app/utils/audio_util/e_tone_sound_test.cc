// The tone table and how a stored tone file is read: only the three files name a tone.
#include "utils/audio_util/e_tone_sound.h"

#include <gtest/gtest.h>

#include "utils/audio_util/audio_util.h"

namespace moravin {
namespace {

// Row i is compared with values()[i], so the rows must stand in table order; each tone is then
// also looked up by its file and by its value.
TEST(EToneSound, TableOrderValuesFilesAndNames) {
  struct Row {
    EToneSound tone;
    int value;
    const char* file;
    const char* key;
  };
  const Row kRows[] = {{EToneSound::ding, 0, "ding.mp3", "soundDing"},
                       {EToneSound::drop, 1, "drop.wav", "soundDrop"},
                       {EToneSound::coin, 2, "coin.wav", "soundCoin"}};
  // An assertion, because the loop indexes values() up to 2 and would read past the end of a
  // shorter table.
  ASSERT_EQ(EToneSound::values().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Row& r = kRows[i];
    SCOPED_TRACE(r.file);
    EXPECT_EQ(EToneSound::values()[i], r.tone);
    EXPECT_EQ(r.tone.value, r.value);
    EXPECT_EQ(r.tone.file, r.file);
    EXPECT_EQ(r.tone.nameKey, r.key);
    EXPECT_EQ(EToneSound::getByFile(r.file), r.tone);
    EXPECT_EQ(EToneSound::getByValue(r.value), r.tone);
  }
  // 3 and -1 are the nearest integers outside 0 to 2; both give an empty optional.
  EXPECT_FALSE(EToneSound::getByValue(3).has_value());
  EXPECT_FALSE(EToneSound::getByValue(-1).has_value());
}

TEST(AudioUtil, ForeignStoredFilesStandForDing) {
  // Empty settings replace hooks an earlier test may have installed, so the path stays relative
  // and the name is the bare key.
  AudioUtil::install({});
  // The match is exact: other case, a missing extension, a directory in front or a trailing
  // newline each defeats it.
  const char* kForeign[] = {"", "DING.MP3", "ding", "../ding.mp3", "../../etc/passwd", "audio/coin.wav",
                            "coin.wav\n"};
  for (const char* file : kForeign) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(EToneSound::getByFile(file).has_value());
    EXPECT_EQ(AudioUtil::toneFor(file), EToneSound::ding);
    EXPECT_EQ(AudioUtil::tonePath(AudioUtil::toneFor(file)), "assets/audio/ding.mp3");
    EXPECT_EQ(AudioUtil::getNameByFile(file), "soundDing");
  }
}

TEST(AudioUtil, NamesAndPathsGoThroughTheInstalledHooks) {
  AudioUtil::Settings s;
  s.translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  s.resolveAsset = [](std::string_view asset) { return std::filesystem::path("/bundle") / asset; };
  AudioUtil::install(std::move(s));
  EXPECT_EQ(AudioUtil::getNameByFile("drop.wav"), "<soundDrop>");
  EXPECT_EQ(AudioUtil::getNameByFile("coin.wav"), "<soundCoin>");
  // The fallback to ding comes before translation, so the hook receives the key soundDing.
  EXPECT_EQ(AudioUtil::getNameByFile("nope.ogg"), "<soundDing>");
  EXPECT_EQ(AudioUtil::tonePath(EToneSound::coin), "/bundle/assets/audio/coin.wav");
  // Installed hooks outlive the test, so they are cleared for the tests that follow.
  AudioUtil::install({});
}

}  // namespace
}  // namespace moravin
