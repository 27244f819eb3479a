// How many tries a key may make: `burst` at once, then one more every `interval`
// seconds, never more than `burst` saved up. Unlike a back-off it never counts against
// anyone who presents the right answer once a try is free again, and it never grows
// past the tries the interval allows. Keys are kept as fixed-size digests. Thread-safe;
// in memory only.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace moravin::service {

class TryBudget final {
 public:
  struct Policy {
    std::int64_t burst = 5;
    std::int64_t interval = 30;
  };
  // Keys tracked at most: past this the one untouched longest is let go.
  static constexpr std::size_t kMaxKeys = 10'000;

  explicit TryBudget(Policy policy) : policy_(policy) {}
  TryBudget(const TryBudget&) = delete;
  TryBudget& operator=(const TryBudget&) = delete;

  // Takes one try of the key: true when one was left, false (nothing taken) when none is.
  [[nodiscard]] bool spend(const std::string& key, std::int64_t now);
  // Whether a try of the key is left now; takes nothing.
  [[nodiscard]] bool left(const std::string& key, std::int64_t now);
  // Gives the key its whole budget back.
  void forget(const std::string& key);

 private:
  struct Entry {
    std::int64_t tries = 0;    // left at `updated`
    std::int64_t updated = 0;  // when `tries` was last refilled
  };
  void refill(Entry& entry, std::int64_t now) const;

  Policy policy_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // by the key's digest
};

}  // namespace moravin::service
