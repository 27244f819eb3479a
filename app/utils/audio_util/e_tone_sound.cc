/*
 * Defines the tones and finds one by a linear search over a fixed list, handing back a copy or
 * nothing.
 */
#include "utils/audio_util/e_tone_sound.h"

#include <array>

namespace moravin {

const EToneSound EToneSound::ding{Id::ding, 0, "ding.mp3", "soundDing"};
const EToneSound EToneSound::drop{Id::drop, 1, "drop.wav", "soundDrop"};
const EToneSound EToneSound::coin{Id::coin, 2, "coin.wav", "soundCoin"};

std::span<const EToneSound> EToneSound::values() {
  // Static storage keeps the returned span valid after the call; the array holds copies of the
  // constants above, in the order of their values.
  static const std::array<EToneSound, 3> all{ding, drop, coin};
  return all;
}

std::optional<EToneSound> EToneSound::getByFile(std::string_view file) {
  for (const EToneSound& tone : values()) {
    if (tone.file == file) return tone;
  }
  return std::nullopt;
}

std::optional<EToneSound> EToneSound::getByValue(int value) {
  for (const EToneSound& tone : values()) {
    if (tone.value == value) return tone;
  }
  return std::nullopt;
}

}  // namespace moravin
