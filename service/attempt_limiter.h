// Backs off an account after failed sign-ins: the first `freeFailures` cost nothing, each
// one after doubles the wait from `firstWait` up to `maxWait` seconds. An attempt is
// counted as failed when it starts, so parallel tries cannot all slip through one open
// moment; a success forgets the key's failures. Failures are forgotten `forgetAfter`
// seconds after the last one. Keys are kept as fixed-size digests, so a long key costs
// no more than a short one. Thread-safe; in memory only (a restart forgives, which costs
// a guesser a restart of the service it cannot cause).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace moravin::service {

class AttemptLimiter final {
 public:
  struct Policy {
    int freeFailures = 5;
    std::int64_t firstWait = 1;
    std::int64_t maxWait = 60;
    std::int64_t forgetAfter = 24 * 3600;
  };
  // Keys tracked at most: past this the stalest is let go (a flood of made-up keys must
  // not grow the service without end).
  static constexpr std::size_t kMaxKeys = 10'000;

  explicit AttemptLimiter(Policy policy) : policy_(policy) {}
  AttemptLimiter(const AttemptLimiter&) = delete;
  AttemptLimiter& operator=(const AttemptLimiter&) = delete;

  // 0 and the attempt counted as a failure, or the seconds still to wait (nothing counted).
  [[nodiscard]] std::int64_t begin(const std::string& key, std::int64_t now);
  // The seconds still to wait before an attempt of the key is taken (0: none); counts nothing.
  [[nodiscard]] std::int64_t wait(const std::string& key, std::int64_t now);
  // The attempt begun went well: every failure of the key is forgotten, and no wait is
  // left behind for the next attempt.
  void succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last = 0;  // when the last failure was counted
  };
  [[nodiscard]] std::int64_t waitAfter(int failures) const;
  [[nodiscard]] std::int64_t waitFor(const Entry& entry, std::int64_t now) const;

  Policy policy_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // by the key's digest
};

}  // namespace moravin::service
