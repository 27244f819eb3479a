// Adds the identification and account headers to every outgoing request:
// "User-Agent", "language" (the desktop locale), and, for an address of the service
// itself, kClientHeader and, when the signed-in account has a cookie and the call set no
// "cookie" of its own, "cookie" and its Base64 form "token". Cookie and token headers are never sent
// anywhere else: a call that sets them for an outside address loses them (logged).
// UI thread.
#pragma once

#include <string>

#include "net/http/http_request.h"

namespace moravin {

class AuthInterceptor final {
 public:
  AuthInterceptor() = delete;

  // Sent to the service's own addresses: a web page cannot send it without a preflight,
  // so the local service takes a request that changes something only with it.
  static constexpr const char* kClientHeader = "X-Moravin-Client";

  // "Velduna-linux, 2.1.0.57".
  [[nodiscard]] static std::string userAgent();
  // The desktop locale's language, script and country joined by "_" ("zh_CN"); "en_US"
  // when the desktop names none (the C locale).
  [[nodiscard]] static std::string localeText();

  static void onRequest(HttpRequest& request);
};

}  // namespace moravin
