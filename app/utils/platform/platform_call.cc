/*
 * Sends one method call through the messenger of AppHost and turns the reply into an optional
 * value, logging failures on the way. The typed clients call invoke() first and logUnexpected()
 * when the value has the wrong shape.
 */
#include "utils/platform/platform_call.h"

#include "embedder/method_channel.h"
#include "utils/logger.h"
#include "utils/platform/app_host.h"

namespace moravin {

namespace {
constexpr std::string_view kTopic = "platform";
}

std::optional<embedder::Value> PlatformCall::invoke(std::string_view channel, std::string_view method,
                                                    embedder::Value::Map args) {
  embedder::Messenger* m = AppHost::messenger();
  if (!m) return std::nullopt;  // no host (tests without a view): nothing to ask
  std::optional<embedder::Value> answer;
  // The callback writes to the local answer by reference, which holds only because the reply
  // arrives before sendNow returns; a later one would write to a dead variable.
  m->sendNow(std::string(channel), std::string(method), std::move(args), [&](const embedder::MethodResponse& r) {
    switch (r.kind()) {
      case embedder::MethodResponse::Kind::success:
        answer = r.result();
        break;
      case embedder::MethodResponse::Kind::error:
        Logger::warning(kTopic, "{} {}: error {} {}", channel, method, r.errorCode(), r.errorMessage());
        break;
      case embedder::MethodResponse::Kind::notImplemented:
        Logger::warning(kTopic, "{} {}: not implemented", channel, method);
        break;
    }
  });
  return answer;
}

void PlatformCall::logUnexpected(std::string_view channel, std::string_view method, std::string_view what) {
  Logger::warning(kTopic, "{} {}: unexpected answer, {}", channel, method, what);
}

}  // namespace moravin
