/*
 * Turns a host role and a variant number into a base URL, and decides whether an address belongs
 * to the service. baseUrl() asks overrideBase() first, which reads the environment anew on each
 * call and passes the value through validateBase(); without an accepted override the name comes
 * from label(), hostName() and the domain. isServiceUrl() consults the same override, so both
 * answers follow one setting. Schemes and hosts are lowercased before they are compared.
 */
#include "net/service_hosts.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// GLib needs a NUL-terminated string, which a string_view does not promise, hence the copy. A text
// that does not parse, a relative address included, gives a null pointer, so callers test the
// result first.
UriPtr parse(std::string_view text) {
  const std::string copy(text);
  return UriPtr(g_uri_parse(copy.c_str(), G_URI_FLAGS_NONE, nullptr));
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Makes an absent port comparable with a written one: GLib reports -1 when none is given, so an
// https address with no port and one with :443 both yield 443.
int effectivePort(GUri* uri) {
  const int port = g_uri_get_port(uri);
  if (port > 0) return port;
  return lower(g_uri_get_scheme(uri)) == "https" ? 443 : 80;
}

std::string hostOf(GUri* uri) {
  const char* host = g_uri_get_host(uri);
  return host != nullptr ? lower(host) : std::string();
}

// Warns once per refused value, so a bad setting is reported without flooding the log.
void warnRefused(const std::string& value, const std::string& why) {
  static std::mutex mutex;
  static std::string lastWarned;
  std::lock_guard lock(mutex);
  if (lastWarned == value) return;
  lastWarned = value;
  Logger::warning(log_topic::kNet, "{} refused ({}); the built-in service hosts are used", ServiceHosts::kBaseUrlEnv, why);
}

}  // namespace

std::string_view ServiceHosts::label(HostRole role) {
  switch (role) {
    case HostRole::account: return "account";
    case HostRole::user: return "user";
    case HostRole::data: return "data";
    case HostRole::update: return "update";
    case HostRole::service: return "service";
    case HostRole::notification: return "notify";
    case HostRole::installReport: return "installstat";
    case HostRole::startReport: return "startstat";
  }
  return "service";
}

std::string ServiceHosts::hostName(HostRole role, int variant) {
  std::string name(label(role));
  // Zero and negative variants leave the label bare, so callers can pass -1 for an unknown
  // location: data with 2 gives data2.moravin.invalid, with -1 data.moravin.invalid.
  if (variant >= 1) name += std::to_string(variant);
  return name + "." + kDomain;
}

std::string ServiceHosts::baseUrl(HostRole role, int variant) {
  if (auto base = overrideBase()) return *base;
  return "https://" + hostName(role, variant) + "/";
}

std::optional<std::string> ServiceHosts::validateBase(std::string_view text, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<std::string> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  UriPtr uri = parse(text);
  if (!uri) return fail("not an absolute address");
  const std::string scheme = lower(g_uri_get_scheme(uri.get()));
  const std::string host = hostOf(uri.get());
  if (scheme != "https" && scheme != "http") return fail("only http and https are spoken");
  if (host.empty()) return fail("no host");
  if (g_uri_get_userinfo(uri.get()) != nullptr) return fail("user information is not allowed");
  if (g_uri_get_query(uri.get()) != nullptr || g_uri_get_fragment(uri.get()) != nullptr) {
    return fail("a query or fragment is not allowed");
  }
  // Account secrets travel to this address, so plain http is only acceptable when the
  // traffic never leaves the machine.
  if (scheme == "http" && !isLoopbackHost(host)) return fail("plain http only on a loopback address");

  std::string normalised(text);
  // Callers append relative paths and isServiceUrl() compares path prefixes, so the base must end
  // in a slash. Queries and fragments were refused above, so the slash lands in the path: /api
  // becomes /api/.
  if (normalised.empty() || normalised.back() != '/') normalised += '/';
  return normalised;
}

std::optional<std::string> ServiceHosts::overrideBase() {
  const char* value = std::getenv(kBaseUrlEnv);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::string why;
  auto base = validateBase(value, &why);
  if (!base) warnRefused(value, why);
  return base;
}

bool ServiceHosts::hasDownloadSite() {
  constexpr std::string_view kReserved = ".invalid";
  const std::string site = lower(kDownloadSite);
  return !(site.size() >= kReserved.size() && site.compare(site.size() - kReserved.size(), kReserved.size(), kReserved) == 0);
}

bool ServiceHosts::isLoopbackHost(std::string_view host) {
  std::string h = lower(host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h == "localhost" || h == "::1") return true;
  // Dotted IPv4 in 127.0.0.0/8: four numbers, the first 127.
  if (h.rfind("127.", 0) != 0) return false;
  int parts = 0;
  std::size_t pos = 0;
  while (pos <= h.size()) {
    const std::size_t dot = h.find('.', pos);
    const std::string part = h.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // Length and digits are checked before std::stoi, which would throw on text it cannot convert.
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit) || std::stoi(part) > 255) {
      return false;
    }
    ++parts;
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return parts == 4;
}

bool ServiceHosts::isServiceUrl(std::string_view url) {
  UriPtr uri = parse(url);
  if (!uri) return false;
  const std::string scheme = lower(g_uri_get_scheme(uri.get()));
  const std::string host = hostOf(uri.get());
  if (g_uri_get_userinfo(uri.get()) != nullptr) return false;

  const std::string domain = kDomain;
  // The match includes the dot before the domain, so data2.moravin.invalid passes while
  // xmoravin.invalid does not.
  if (scheme == "https" && (host == domain || (host.size() > domain.size() + 1 &&
                                               host.compare(host.size() - domain.size() - 1, std::string::npos,
                                                            "." + domain) == 0))) {
    return true;
  }

  // Only the override can admit anything else. Its scheme is http or https and must match, so a ws
  // or wss address gives false.
  const auto base = overrideBase();
  if (!base) return false;
  UriPtr baseUri = parse(*base);
  if (!baseUri) return false;
  // Every loopback name reaches this machine, so a loopback address on the base's
  // loopback port is the same service under another name (the service answers with
  // 127.0.0.1 for its socket whatever name the program was given): LoopbackGuard still
  // lets each connection through only to a listener of the user's own. Any other host
  // must be the base's very own.
  const std::string baseHost = hostOf(baseUri.get());
  const bool sameHost = host == baseHost || (isLoopbackHost(host) && isLoopbackHost(baseHost));
  if (scheme != lower(g_uri_get_scheme(baseUri.get())) || !sameHost ||
      effectivePort(uri.get()) != effectivePort(baseUri.get())) {
    return false;
  }
  const std::string basePath = g_uri_get_path(baseUri.get());
  const std::string path = g_uri_get_path(uri.get());
  // basePath ends in a slash, so with /api/ the path /api/sync matches and /apix does not; the
  // second test admits /api itself.
  return path.rfind(basePath, 0) == 0 || path + "/" == basePath;
}

}  // namespace moravin
