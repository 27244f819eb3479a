// Typed client of the audio plug-in: one named player of the plug-in, which
// plays a sound file or address from its start, once or looping, stops, and is
// released. The native player is made at the first play under this id and lives
// until release(); two clients with one id drive the same player. Failures
// answer false and are logged. UI thread.
#pragma once

#include <optional>
#include <string>

namespace moravin {

class AudioPlayer final {
 public:
  explicit AudioPlayer(std::string playerId = "default");

  [[nodiscard]] const std::string& playerId() const { return playerId_; }

  // Plays `url` (a URI, or a path of a local file) from its start, replacing
  // what the player played. `volume` is a fraction from 0 (silent) to 1 (full);
  // none keeps full volume. Answers whether playback started; a missing file or
  // a volume out of range answers false.
  bool play(const std::string& url, bool loop = false, std::optional<double> volume = std::nullopt);
  // Stops playing and ends the loop; the player stays ready for the next play.
  void stop();
  // Stops and frees the native player; a later play makes a new one.
  void release();

 private:
  std::string playerId_;
};

}  // namespace moravin
