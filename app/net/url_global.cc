#include "net/url_global.h"

#include <glib.h>

#include <charconv>
#include <limits>

#include "net/account_hooks.h"
#include "net/service_hosts.h"
#include "res/language/language_service.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {
namespace {

constexpr const char* kLocationPair = "qelsyncsrv";
constexpr int kNoLocation = -1;

std::string languageCode() { return LanguageService::getInstance().getZQLanguageCode(); }

// The location number, or the language number while no location is known.
int locationOrLanguage() {
  const int location = UrlGlobal::getSrvLocationId();
  return location == kNoLocation ? UrlGlobal::languageNumber(languageCode()) : location;
}

// UTF-8 validity where U+0000 counts as the valid character it is (GLib's check of a
// length-bounded text refuses any NUL byte).
bool validUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t nul = text.find('\0');
    const std::string_view piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

bool keptByEncodeUrl(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kKept = "!#$&'()*+,-./:;=?@_~";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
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
  if (*begin == '+') ++begin;
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return kNoLocation;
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
  std::string lines(text);
  StringUtil::replaceAll(lines, "\r\n", "\n");
  StringUtil::replaceAll(lines, "\n", "\r\n");

  std::string encoded;
  if (validUtf8(lines)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    encoded.reserve(lines.size() * 3);
    for (const char ch : lines) {
      const auto c = static_cast<unsigned char>(ch);
      if (keptByEncodeUrl(c)) {
        encoded.push_back(ch);
      } else {
        encoded.push_back('%');
        encoded.push_back(kHex[c >> 4]);
        encoded.push_back(kHex[c & 0x0F]);
      }
    }
  } else {
    Logger::warning(log_topic::kNet, "encodeUrl exception: the text is not valid UTF-8");
    encoded = std::move(lines);
  }
  StringUtil::replaceAll(encoded, "+", "%2B");
  return encoded;
}

std::string UrlGlobal::decodeUrl(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  const char* error = nullptr;
  for (std::size_t i = 0; i < text.size() && error == nullptr; ++i) {
    const char ch = text[i];
    if (ch == '+') {
      decoded.push_back(' ');
    } else if (ch == '%') {
      const int high = i + 1 < text.size() ? g_ascii_xdigit_value(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? g_ascii_xdigit_value(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        error = "a broken percent escape";
      } else {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      }
    } else {
      decoded.push_back(ch);
    }
  }
  if (error != nullptr) {
    Logger::warning(log_topic::kNet, "decodeUrl exception: {}", error);
    decoded.assign(text);
  }
  if (!StringUtil::isValidUtf8(decoded)) {
    // Another writer's bad bytes or NULs: each becomes U+FFFD where it stood, so the rest
    // of the text, its line breaks included, reads as it was written; keeping the escaped
    // form would turn a whole day into one line of escapes.
    Logger::warning(log_topic::kNet, "decodeUrl: bytes that are not UTF-8 text replaced");
    decoded = StringUtil::validUtf8(decoded);
  }
  StringUtil::replaceAll(decoded, "\r\n", "\n");
  return decoded;
}

std::string UrlGlobal::encodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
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
