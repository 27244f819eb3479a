// The host table of the cloud service: one plain host per role plus numbered variants
// for further server locations, all under one domain of our own, and the environment
// override that points every role at a single base URL (a local service, or the fake
// cloud in tests). Also answers whether an address belongs to the service, which
// decides where account secrets may be sent. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moravin {

enum class HostRole { account, user, data, update, service, notification, installReport, startReport };

class ServiceHosts final {
 public:
  // Names a base URL ("https://host/path/", or "http://" on a loopback address) that
  // every role uses instead of the table.
  static constexpr const char* kBaseUrlEnv = "MORAVIN_SERVICE_BASE_URL";
  // A reserved name nobody can own, until the project runs a service of its own.
  static constexpr const char* kDomain = "moravin.invalid";
  // The download site of the clients for other devices, without a scheme: shown and
  // copied as it stands.
  static constexpr const char* kDownloadSite = "www.moravin.invalid";
  // Whether kDownloadSite can be reached: not while it is a reserved ".invalid" name,
  // which never resolves.
  [[nodiscard]] static bool hasDownloadSite();

  ServiceHosts() = delete;

  // The first label of the role's plain host ("account", "notify", ...).
  [[nodiscard]] static std::string_view label(HostRole role);
  // "account.moravin.invalid"; variant n >= 1 joins n to the first label:
  // "account2.moravin.invalid". Numbers below 1 give the plain host.
  [[nodiscard]] static std::string hostName(HostRole role, int variant);
  // "https://" + hostName + "/", or the override base when one is set.
  [[nodiscard]] static std::string baseUrl(HostRole role, int variant);

  // The validated override from kBaseUrlEnv, normalised to end in "/": nothing when the
  // variable is unset or empty, or names anything but an https address or an http
  // address on a loopback host (such a value is refused with a warning).
  [[nodiscard]] static std::optional<std::string> overrideBase();
  // Same check for a given text (the variable's value); `why` says what is wrong.
  [[nodiscard]] static std::optional<std::string> validateBase(std::string_view text, std::string* why = nullptr);

  // True for an https address on kDomain or one of its subdomains, and for an address
  // under the override base; on a loopback base, under any loopback name of the same
  // scheme and port. Account cookies and tokens go to nothing else.
  [[nodiscard]] static bool isServiceUrl(std::string_view url);
  // 127.0.0.0/8, ::1 and "localhost".
  [[nodiscard]] static bool isLoopbackHost(std::string_view host);
};

}  // namespace moravin
