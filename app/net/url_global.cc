/*
 * Picks the base URL for each kind of request by giving ServiceHosts a role and a variant number,
 * and encodes text for the service. The variant comes from the location in the account cookie,
 * from the interface language where locationOrLanguage() finds no location, or is fixed. Nothing
 * is cached here, so a changed cookie or language shows in the next call. The login page builders
 * append a path and query to such a base, while encodeUrl() and decodeUrl() hand free text to
 * WireText and log its failures.
 */
#include "net/url_global.h"

#include <glib.h>

#include <charconv>
#include <limits>

#include "net/account_hooks.h"
#include "net/service_hosts.h"
#include "res/language/language_service.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/wire_text/wire_text.h"

namespace moravin {
namespace {

constexpr const char* kLocationPair = "qelsyncsrv";
// Below 1, so ServiceHosts::hostName() turns it into the plain host, and distinct from real
// locations, which start at 0.
constexpr int kNoLocation = -1;

std::string languageCode() { return LanguageService::getInstance().getZQLanguageCode(); }

// The location number, or the language number while no location is known.
int locationOrLanguage() {
  const int location = UrlGlobal::getSrvLocationId();
  // With no location, kor gives 1 and so account1.moravin.invalid, while chs gives 0 and the plain
  // host.
  return location == kNoLocation ? UrlGlobal::languageNumber(languageCode()) : location;
}

std::string loginPage(const std::string& base, std::string_view path, std::string_view cid) {
  return base + std::string(path) + "?lang=" + UrlGlobal::encodeComponent(languageCode()) +
         "&cid=" + UrlGlobal::encodeComponent(cid) + "&state=" + UrlGlobal::kLoginState;
}

}  // namespace

int UrlGlobal::languageNumber(std::string_view languageCode) {
  if (languageCode == "chs") return 0;
  if (languageCode == "cht" || languageCode == "kor") return 1;
  return 2;
}

int UrlGlobal::locationIdFromCookie(const std::optional<std::string>& qelsyncsrv) {
  if (!qelsyncsrv) return kNoLocation;
  // Surrounding blanks are tolerated; anything else that is not a decimal integer
  // counts as no location.
  const std::string& text = *qelsyncsrv;
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return kNoLocation;
  const auto last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // std::from_chars accepts a minus sign but not a plus.
  if (*begin == '+') ++begin;
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole trimmed text must be consumed: 12abc stops at the a, and a lone + leaves no digits,
  // so both give -1.
  if (ec != std::errc() || ptr != end) return kNoLocation;
  // The cookie holds the location plus 10: 12 gives 2, 10 gives 0 and 9 gives -1. Testing for less
  // than 10 first keeps the subtraction from overflowing.
  if (value < 10 || value - 10 > std::numeric_limits<int>::max()) return kNoLocation;
  return static_cast<int>(value - 10);
}

int UrlGlobal::getSrvLocationId() {
  if (AccountHooks::cookie().empty()) return kNoLocation;
  return locationIdFromCookie(AccountHooks::cookieValue(kLocationPair));
}

std::string UrlGlobal::getApiAccountHost() { return ServiceHosts::baseUrl(HostRole::account, locationOrLanguage()); }
std::string UrlGlobal::getApiAccountHostHK() { return ServiceHosts::baseUrl(HostRole::account, 1); }
std::string UrlGlobal::getApiUserHost() { return ServiceHosts::baseUrl(HostRole::user, getSrvLocationId()); }
std::string UrlGlobal::getApiDataHost() { return ServiceHosts::baseUrl(HostRole::data, getSrvLocationId()); }
std::string UrlGlobal::getApiDataHostByServerId(int serverId) {
  return ServiceHosts::baseUrl(HostRole::data, serverId);
}
std::string UrlGlobal::getApiUpdateHost() { return ServiceHosts::baseUrl(HostRole::update, getSrvLocationId()); }
std::string UrlGlobal::getServiceHost() { return ServiceHosts::baseUrl(HostRole::service, locationOrLanguage()); }
std::string UrlGlobal::getInstallStatHost() { return ServiceHosts::baseUrl(HostRole::installReport, 0); }
std::string UrlGlobal::getStartStatHost() { return ServiceHosts::baseUrl(HostRole::startReport, 0); }

std::string UrlGlobal::getNotificationHost() {
  std::string base = ServiceHosts::baseUrl(HostRole::notification, languageCode() == "chs" ? 0 : 1);
  // An override keeps its path here; only the final slash goes.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string UrlGlobal::getGoogleLoginWebPageUrl(std::string_view cid) {
  return loginPage(getApiAccountHostHK(), "api/google/oauth/login", cid);
}

std::string UrlGlobal::getWechatLoginWebPageUrl(std::string_view cid) {
  return loginPage(ServiceHosts::baseUrl(HostRole::account, 0), "api/wechat/oauth/login", cid);
}

std::string UrlGlobal::encodeUrl(std::string_view text) {
  WireText::Result encoded = WireText::encode(text);
  // An error is only logged; the caller still gets the text that WireText left in the result.
  if (encoded.error != nullptr) Logger::warning(log_topic::kNet, "encodeUrl exception: {}", encoded.error);
  return std::move(encoded.text);
}

std::string UrlGlobal::decodeUrl(std::string_view text) {
  WireText::Result decoded = WireText::decode(text);
  if (decoded.error != nullptr) Logger::warning(log_topic::kNet, "decodeUrl exception: {}", decoded.error);
  if (decoded.replaced) Logger::warning(log_topic::kNet, "decodeUrl: bytes that are not UTF-8 text replaced");
  return std::move(decoded.text);
}

std::string UrlGlobal::encodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // The shift needs the unsigned byte: a negative char would give a negative index into kHex.
    // Encoding goes byte by byte, so a letter that takes the two UTF-8 bytes C3 A9 becomes %C3%A9.
    const auto c = static_cast<unsigned char>(ch);
    if (g_ascii_isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace moravin
