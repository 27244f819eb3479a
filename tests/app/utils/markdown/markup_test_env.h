// A MarkDownEnv for tests: a fixed clock, scripted random digits, a switchable cloud
// flag and a captured debug log.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "utils/date_util/clock.h"
#include "utils/markdown/mark_down_env.h"

namespace moravin::test {

struct MarkupTestEnv {
  explicit MarkupTestEnv(const DateTime& now) : clock(std::make_unique<FixedClock>(now)) {
    env.clock = clock.get();
    env.randomDigits = [this] {
      if (digits.empty()) return 123;
      const int next = digits.front();
      digits.pop_front();
      return next;
    };
    env.autoIdEnabled = [this] { return autoId; };
    env.debugLog = [this](std::string_view line) { log.emplace_back(line); };
  }
  MarkupTestEnv(const MarkupTestEnv&) = delete;

  std::unique_ptr<FixedClock> clock;
  std::deque<int> digits;  // next random draws; 123 once empty
  bool autoId = true;
  std::vector<std::string> log;
  MarkDownEnv env;
};

}  // namespace moravin::test
