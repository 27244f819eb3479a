// Sets the process time zone (TZ + tzset) for one scope and restores the previous value
// (or unsets TZ when it was unset). Header only, so that tests of the engine, which link
// no application code, can use it too. One thread: the environment is process-wide.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace moravin::test {

class ScopedTimeZone final {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Zones every worked-example table runs under: two with daylight saving, one without.
inline constexpr const char* kTestZones[] = {"Europe/Berlin", "America/New_York", "Asia/Shanghai"};

}  // namespace moravin::test
