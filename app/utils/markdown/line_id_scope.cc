#include "utils/markdown/line_id_scope.h"

#include <chrono>

#include <fmt/format.h>

namespace moravin {

namespace {

constexpr std::size_t kIdStampDigits = 10;  // "MMddHHmmss"
constexpr std::size_t kIdLength = 13;

bool idAllDigits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string LineIdScope::format(const DateTime& now, int digits) {
  return fmt::format("{:02d}{:02d}{:02d}{:02d}{:02d}{:03d}", now.month(), now.day(), now.hour(), now.minute(),
                     now.second(), digits);
}

bool LineIdScope::take(Second& second, int digits) {
  if (second.taken.test(static_cast<std::size_t>(digits))) return false;
  second.taken.set(static_cast<std::size_t>(digits));
  ++second.count;
  return true;
}

void LineIdScope::add(std::string_view id) {
  if (!used_.emplace(id).second) return;
  // Only a well-formed id can clash with a drawn one.
  if (id.size() != kIdLength || !idAllDigits(id)) return;
  const int digits = (id[10] - '0') * 100 + (id[11] - '0') * 10 + (id[12] - '0');
  take(seconds_[std::string(id.substr(0, kIdStampDigits))], digits);
}

std::string LineIdScope::draw(const DateTime& now, const std::function<int()>& randomDigits) {
  // A few random redraws find a free number quickly while a second is sparsely used.
  constexpr int kRandomTries = 8;
  // Seconds to move ahead when a whole second is taken: a text would need 86.4 million
  // new lines to exhaust them.
  constexpr int kMaxSecondsAhead = 86'400;
  const std::string from = format(now, 0);
  int ahead = 0;
  if (from == fullFrom_) {
    ahead = fullAhead_;
  } else {
    fullFrom_ = from;
    fullAhead_ = 0;
  }
  for (; ahead < kMaxSecondsAhead; ++ahead) {
    const DateTime stamp = ahead == 0 ? now : now.add(std::chrono::seconds{ahead});
    const std::string key = format(stamp, 0).substr(0, kIdStampDigits);
    Second& second = seconds_[key];
    if (second.count >= kPerSecond) {
      fullAhead_ = ahead + 1;
      continue;
    }
    int digits = 0;
    bool found = false;
    for (int attempt = 0; attempt < kRandomTries && !found; ++attempt) {
      digits = ((randomDigits() % kPerSecond) + kPerSecond) % kPerSecond;
      found = take(second, digits);
    }
    // Dense second: walk the remaining numbers from the last draw; one is free.
    for (int step = 1; !found && step < kPerSecond; ++step) {
      const int next = (digits + step) % kPerSecond;
      if (take(second, next)) {
        digits = next;
        found = true;
      }
    }
    std::string id = key + fmt::format("{:03d}", digits);
    used_.insert(id);
    return id;
  }
  return format(now, 0);  // unreachable in practice; a duplicate is still a valid id
}

}  // namespace moravin
