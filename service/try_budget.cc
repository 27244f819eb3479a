/*
 * Counts tries per key in one map under one mutex, at times the caller passes in. No timer runs:
 * an entry earns its tries when spend() or left() next looks at it, and a key without an entry has
 * its full burst.
 */
#include "service/try_budget.h"

#include <algorithm>

#include "service/password_hash.h"

namespace moravin::service {

void TryBudget::refill(Entry& entry, std::int64_t now) const {
  // A clock that went back earns nothing and leaves the entry as it is.
  if (now <= entry.updated) return;
  const std::int64_t earned = (now - entry.updated) / policy_.interval;
  if (entry.tries + earned >= policy_.burst) {
    entry.tries = policy_.burst;
    entry.updated = now;
  } else {
    entry.tries += earned;
    // With interval 30, updated 100 and now 175, two tries are earned and updated becomes 160: 15
    // seconds still count.
    entry.updated += earned * policy_.interval;  // a part interval is kept for the next try
  }
}

bool TryBudget::spend(const std::string& key, std::int64_t now) {
  const std::string digest = PasswordHash::digest(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(digest);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxKeys) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.updated < b.second.updated;
      }));
    }
    it = entries_.emplace(digest, Entry{policy_.burst, now}).first;
  }
  refill(it->second, now);
  if (it->second.tries <= 0) return false;
  --it->second.tries;
  return true;
}

bool TryBudget::left(const std::string& key, std::int64_t now) {
  const std::string digest = PasswordHash::digest(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(digest);
  // No entry is made here, so asking pushes no other key out.
  if (it == entries_.end()) return true;
  refill(it->second, now);
  return it->second.tries > 0;
}

void TryBudget::forget(const std::string& key) {
  const std::string digest = PasswordHash::digest(key);
  std::lock_guard lock(mutex_);
  entries_.erase(digest);
}

}  // namespace moravin::service
