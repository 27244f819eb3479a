// Backs off a key (an account, a client address) after failed attempts: the first
// `freeFailures` cost nothing, each one after doubles the wait from `firstWait` up to
// `maxWait` seconds. An attempt is counted as failed when it starts, so parallel tries
// cannot all slip through one open moment; a success takes it back. Failures are
// forgotten `forgetAfter` seconds after the last one. Thread-safe; in memory only (a
// restart forgives, which costs a guesser a restart of the service it cannot cause).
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
    std::int64_t maxWait = 15 * 60;
    std::int64_t forgetAfter = 24 * 3600;
  };
  // Keys tracked at most: past this the stalest is let go (a flood of made-up addresses
  // must not grow the service without end).
  static constexpr std::size_t kMaxKeys = 10'000;

  explicit AttemptLimiter(Policy policy) : policy_(policy) {}
  AttemptLimiter(const AttemptLimiter&) = delete;
  AttemptLimiter& operator=(const AttemptLimiter&) = delete;

  // 0 and the attempt counted as a failure, or the seconds still to wait (nothing counted).
  [[nodiscard]] std::int64_t begin(const std::string& key, std::int64_t now);
  // The attempt begun went well: `reset` forgets every failure of the key (the owner got
  // in), otherwise only the one counted in advance is taken back.
  void succeeded(const std::string& key, bool reset);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last = 0;  // when the last failure was counted
  };
  [[nodiscard]] std::int64_t waitAfter(int failures) const;

  Policy policy_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace moravin::service
