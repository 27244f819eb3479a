#include "service/attempt_limiter.h"

#include <algorithm>

namespace moravin::service {

std::int64_t AttemptLimiter::waitAfter(int failures) const {
  if (failures < policy_.freeFailures) return 0;
  // Doubling from firstWait; the shift is bounded so it cannot overflow.
  const int doublings = std::min(failures - policy_.freeFailures, 30);
  return std::min(policy_.firstWait << doublings, policy_.maxWait);
}

std::int64_t AttemptLimiter::begin(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && now - it->second.last >= policy_.forgetAfter) {
    entries_.erase(it);
    it = entries_.end();
  }
  if (it != entries_.end()) {
    const std::int64_t ready = it->second.last + waitAfter(it->second.failures);
    if (now < ready) return ready - now;
  }
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxKeys) {
      const auto stalest = std::min_element(entries_.begin(), entries_.end(),
                                            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
      entries_.erase(stalest);
    }
    it = entries_.emplace(key, Entry{}).first;
  }
  ++it->second.failures;
  it->second.last = now;
  return 0;
}

void AttemptLimiter::succeeded(const std::string& key, bool reset) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (reset || --it->second.failures <= 0) entries_.erase(it);
}

}  // namespace moravin::service
