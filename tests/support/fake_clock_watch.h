// A ClockWatch told by hand: a test says "resumed" or "clock set" without a system bus,
// and chooses whether every jump counts as watched. Header only (tests and benchmarks).
#pragma once

#include "utils/date_util/clock_watch.h"

namespace moravin::test {

class FakeClockWatch final : public ClockWatch {
 public:
  explicit FakeClockWatch(bool watchesAll = true) : watchesAll_(watchesAll) {}

  void start(Tell tell) override { tell_ = std::move(tell); }
  void stop() override { tell_ = nullptr; }
  [[nodiscard]] bool watchesAll() const override { return watchesAll_; }

  // As the system would: at once, on the caller's turn of the loop. Nothing before start().
  void tell(Cause cause) {
    if (tell_) tell_(cause);
  }
  // A source came or went.
  void setWatchesAll(bool all) {
    watchesAll_ = all;
    tell(Cause::watchChanged);
  }

 private:
  bool watchesAll_;
  Tell tell_;
};

}  // namespace moravin::test
