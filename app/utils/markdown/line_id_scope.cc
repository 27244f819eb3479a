#include "utils/markdown/line_id_scope.h"

#include <chrono>

#include <fmt/format.h>

namespace moravin {

std::string LineIdScope::format(const DateTime& now, int digits) {
  return fmt::format("{:02d}{:02d}{:02d}{:02d}{:02d}{:03d}", now.month(), now.day(), now.hour(), now.minute(),
                     now.second(), digits);
}

std::string LineIdScope::draw(const DateTime& now, const std::function<int()>& randomDigits) {
  // A few random redraws find a free number quickly while a second is sparsely used.
  constexpr int kRandomTries = 8;
  // Seconds to move ahead when a whole second is taken: a text would need 86.4 million
  // new lines to exhaust them.
  constexpr int kMaxSecondsAhead = 86'400;
  std::string candidate;
  for (int ahead = 0; ahead < kMaxSecondsAhead; ++ahead) {
    const DateTime stamp = ahead == 0 ? now : now.add(std::chrono::seconds{ahead});
    int digits = 0;
    for (int attempt = 0; attempt < kRandomTries; ++attempt) {
      digits = ((randomDigits() % 1000) + 1000) % 1000;
      candidate = format(stamp, digits);
      if (used_.insert(candidate).second) return candidate;
    }
    // Dense second: walk the remaining numbers from the last draw.
    for (int step = 1; step < 1000; ++step) {
      candidate = format(stamp, (digits + step) % 1000);
      if (used_.insert(candidate).second) return candidate;
    }
  }
  return candidate;  // unreachable in practice; a duplicate is still a valid id
}

}  // namespace moravin
