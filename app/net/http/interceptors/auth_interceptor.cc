/*
 * Completes a request's headers in place. The host check splits the path: an outside address loses
 * its cookie and token headers and returns early, while a service address goes on to the client
 * header and the account's cookie. That order matters, because the account cookie is read only
 * once the host has been accepted, and token is derived from that same cookie, so the two are
 * added together.
 */
#include "net/http/interceptors/auth_interceptor.h"

#include "net/account_hooks.h"
#include "net/package_info.h"
#include "net/service_hosts.h"
#include "res/language/language_service.h"
#include "utils/device_util/device_util.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "http";

}  // namespace

std::string AuthInterceptor::userAgent() {
  return "Velduna-" + DeviceUtil::getPlatform() + ", " + PackageInfo::versionWithBuild();
}

std::string AuthInterceptor::localeText() {
  const AppLocale locale = LanguageService::getInstance().systemLocale();
  return locale.empty() ? std::string("en_US") : locale.toString();
}

void AuthInterceptor::onRequest(HttpRequest& request) {
  request.addHeaderIfAbsent("User-Agent", userAgent());
  request.addHeaderIfAbsent("language", localeText());

  if (!ServiceHosts::isServiceUrl(request.url)) {
    // Both removals run before their results are combined; putting the calls inside the || would
    // skip the token whenever a cookie was dropped.
    const bool droppedCookie = request.removeHeader("cookie");
    const bool droppedToken = request.removeHeader("token");
    if (droppedCookie || droppedToken)
      Logger::warning(kTopic, "cookie and token headers are only sent to the service's own hosts");
    return;
  }
  // The local service refuses what a web page may send it: a page cannot add this header.
  request.addHeaderIfAbsent(kClientHeader, "desktop");
  if (request.hasHeader("cookie")) return;  // the call's own cookie: no token either
  const std::string cookie = AccountHooks::cookie();
  if (cookie.empty()) return;
  request.headers.emplace_back("cookie", cookie);
  request.headers.emplace_back("token", EncryptUtil::encodeBase64(cookie));
}

}  // namespace moravin
