// Base URLs of the cloud service by host role, chosen anew on every call from the server
// location in the signed-in account's cookie (or, before any sign-in, the interface
// language), and the wire text encoding of free text. Static; UI thread for the host
// operations (they read the account and the language), any thread for the pure ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class UrlGlobal final {
 public:
  // The fixed state value of the browser sign-in pages.
  static constexpr const char* kLoginState = "pellimar";

  UrlGlobal() = delete;

  // Base addresses ending in "/"; callers append a path without a leading slash.
  [[nodiscard]] static std::string getApiAccountHost();    // location, else language
  [[nodiscard]] static std::string getApiAccountHostHK();  // always variant 1
  [[nodiscard]] static std::string getApiUserHost();       // location
  [[nodiscard]] static std::string getApiDataHost();       // location
  [[nodiscard]] static std::string getApiDataHostByServerId(int serverId);
  [[nodiscard]] static std::string getApiUpdateHost();     // location
  [[nodiscard]] static std::string getServiceHost();       // location, else language
  [[nodiscard]] static std::string getInstallStatHost();   // first-install report
  [[nodiscard]] static std::string getStartStatHost();     // start report
  // Scheme and host without a final slash: plain for "chs", variant 1 otherwise.
  [[nodiscard]] static std::string getNotificationHost();

  // The server location number: "qelsyncsrv" of the account cookie minus 10 when that
  // is 0 or more, else -1 (also without account, cookie or pair).
  [[nodiscard]] static int getSrvLocationId();

  // Browser sign-in pages; `cid` is the relay's client key.
  [[nodiscard]] static std::string getGoogleLoginWebPageUrl(std::string_view cid);
  [[nodiscard]] static std::string getWechatLoginWebPageUrl(std::string_view cid);

  // The wire encoding of free text in the text fields of sync uploads: line ends made
  // CR LF, then percent-encoded except letters, digits and !#$&'()*+,-./:;=?@_~, then
  // every "+" as %2B. Text that is not UTF-8 is logged and sent with only its line
  // ends changed. Not for building URLs: use encodeComponent there.
  [[nodiscard]] static std::string encodeUrl(std::string_view text);
  // The inverse for downloaded text fields: "+" is a blank, %XX a byte, the result
  // UTF-8; a broken escape is logged and the text kept as it came. Bytes that are not
  // UTF-8 text (a NUL included) are replaced by U+FFFD each, logged. CR LF then becomes
  // LF in every case.
  [[nodiscard]] static std::string decodeUrl(std::string_view text);

  // Percent-encodes everything but letters, digits and -._~ : for any outside text
  // placed into a URL as a path segment or query value.
  [[nodiscard]] static std::string encodeComponent(std::string_view text);

  // Pure parts, exposed for tests and callers that hold their own values.
  [[nodiscard]] static int locationIdFromCookie(const std::optional<std::string>& qelsyncsrv);
  // "chs" 0, "cht" and "kor" 1, anything else ("usa") 2.
  [[nodiscard]] static int languageNumber(std::string_view languageCode);
};

}  // namespace moravin
