/*
 * Keeps a failure count and the time of the last one for each key digest, and turns the pair into
 * a wait in seconds. A caller runs begin before it checks a credential and succeeded after a good
 * one; an attempt that never reaches succeeded stays counted. The public methods take the mutex,
 * and waitFor relies on its caller holding it while it reads an entry.
 */
#include "service/attempt_limiter.h"

#include <algorithm>

#include "service/password_hash.h"

namespace moravin::service {

std::int64_t AttemptLimiter::waitAfter(int failures) const {
  // With the default policy 4 failures give 0, 5 give 1 << 0 = 1 second, 10 give 32, and 11 give
  // 64, cut to 60.
  if (failures < policy_.freeFailures) return 0;
  // Doubling from firstWait; the shift is bounded so it cannot overflow.
  const int doublings = std::min(failures - policy_.freeFailures, 30);
  return std::min(policy_.firstWait << doublings, policy_.maxWait);
}

std::int64_t AttemptLimiter::waitFor(const Entry& entry, std::int64_t now) const {
  const std::int64_t ready = entry.last + waitAfter(entry.failures);
  return now < ready ? ready - now : 0;
}

std::int64_t AttemptLimiter::wait(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(PasswordHash::digest(key));
  if (it == entries_.end() || now - it->second.last >= policy_.forgetAfter) return 0;
  return waitFor(it->second, now);
}

std::int64_t AttemptLimiter::begin(const std::string& key, std::int64_t now) {
  const std::string digest = PasswordHash::digest(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(digest);
  if (it != entries_.end() && now - it->second.last >= policy_.forgetAfter) {
    entries_.erase(it);
    it = entries_.end();
  }
  if (it != entries_.end()) {
    // A turned-away attempt changes neither the count nor the time, so asking early does not
    // lengthen the wait.
    if (const std::int64_t left = waitFor(it->second, now); left > 0) return left;
  }
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxKeys) {
      const auto stalest = std::min_element(entries_.begin(), entries_.end(),
                                            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
      entries_.erase(stalest);
    }
    it = entries_.emplace(digest, Entry{}).first;
  }
  ++it->second.failures;
  it->second.last = now;
  return 0;
}

void AttemptLimiter::succeeded(const std::string& key) {
  const std::string digest = PasswordHash::digest(key);
  std::lock_guard lock(mutex_);
  entries_.erase(digest);
}

}  // namespace moravin::service
