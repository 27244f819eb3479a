// One call to a native plug-in through the host's messenger, answered before it returns
// (the plug-ins reply inside their handlers). The typed clients build on it. UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "embedder/value.h"

namespace moravin {

class PlatformCall final {
 public:
  PlatformCall() = delete;

  // The success value (null included), or nothing when there is no host, when
  // the plug-in answers an error or not implemented; the two failures are
  // logged with the channel, the method and the error.
  [[nodiscard]] static std::optional<embedder::Value> invoke(std::string_view channel, std::string_view method,
                                                             embedder::Value::Map args = {});
  // Logs a success value of the wrong shape, which the clients then treat as no answer.
  static void logUnexpected(std::string_view channel, std::string_view method, std::string_view what);
};

}  // namespace moravin
