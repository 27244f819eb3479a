// The values every launch-time request reports about this installation, gathered
// afresh for each request: device id, distribution channel, version with build,
// interface language code, system name and the current time in seconds. UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "services/channel/channel_util.h"
#include "utils/date_util/clock.h"

namespace moravin {

struct LaunchValues {
  static constexpr const char* kChannel = ChannelUtil::kChannel;

  std::string deviceId;
  std::string channel;
  std::string version;   // "2.1.0.57"
  std::string language;  // "chs", "cht", "kor" or "usa"
  std::string system;    // the operating system's descriptive name
  std::int64_t time = 0;

  [[nodiscard]] static LaunchValues gather(const Clock& clock, const std::string& channel = kChannel);
  // Whole seconds since the epoch of the clock's now.
  [[nodiscard]] static std::int64_t nowSeconds(const Clock& clock);
};

}  // namespace moravin
