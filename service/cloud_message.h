// One request to the cloud service and its answer, as the service's handlers see them:
// the same types serve the local service program and the test fakes that speak the
// service's protocol, so a handler written once answers both.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moravin::service {

struct Request {
  std::string method;
  std::string path;     // decoded, without the leading "/", e.g. "api/user/info"
  std::string rawPath;  // the same as it came, still percent-encoded: shows what is one segment
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::map<std::string, std::string> headers;               // names in lower case
  std::string contentType;
  std::string body;
  std::string peer;  // the client's address, as far as the server knows it (empty: unknown)

  [[nodiscard]] std::optional<std::string> header(const std::string& name) const;
  [[nodiscard]] std::optional<std::string> queryValue(const std::string& name) const;
  // The body as JSON (a discarded value when it is not JSON).
  [[nodiscard]] nlohmann::ordered_json json() const;
};

// Arrays and objects nested deeper than this are refused: writing such a value out again
// recurses once per level, and a client's text must not decide the service's stack depth.
constexpr int kMaxJsonDepth = 64;
// `text` as JSON; a discarded value when it is not JSON or nests deeper than kMaxJsonDepth.
[[nodiscard]] nlohmann::ordered_json parseJson(const std::string& text);

struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // added to the answer's headers

  // {"result": result, "errorid": errorid, "errordesc": errordesc[, "vdata": vdata]};
  // vdata is left out when null.
  [[nodiscard]] static Reply envelope(const nlohmann::ordered_json& vdata = nullptr, int result = 1,
                                      std::int64_t errorid = 0, const std::string& errordesc = "");
  // The failure envelope (result 0) with an HTTP status: 200 for the protocol's own
  // refusals (a wrong password, an invalid sign-in), 4xx for input no client sends.
  [[nodiscard]] static Reply failure(std::int64_t errorid, const std::string& errordesc, int status = 200);
  [[nodiscard]] static Reply json(const nlohmann::ordered_json& value);
  [[nodiscard]] static Reply text(std::string body, std::string contentType = "text/plain", int status = 200);
  // A redirect (301, 302, 303, 307, 308) to `location`, with a JSON envelope as its body.
  [[nodiscard]] static Reply redirect(int status, const std::string& location);
};

// `reply` with the refusal text a user reads in the language of the request's "language"
// header (the client's desktop locale: "zh_CN", "zh_Hant_TW", "ko_KR", ...): Chinese,
// simplified or traditional, or Korean; English (as the handlers write it) otherwise.
[[nodiscard]] Reply inLanguageOf(const Request& request, Reply reply);

// The refusal of what this service cannot do: it needs the maker's own servers.
[[nodiscard]] Reply unavailable();

// The refusal of a request the service cannot take now (its limits are full): 503.
[[nodiscard]] Reply busy();

// The error ids of the service's refusals.
namespace errorid {
constexpr std::int64_t kTokenInvalid = -1002;  // no session for the cookie: the client signs out
constexpr std::int64_t kRegistered = 10001;
constexpr std::int64_t kUnknownAddress = 10002;
constexpr std::int64_t kWrongCode = 10003;
constexpr std::int64_t kPasswordsDiffer = 10004;
constexpr std::int64_t kWrongPassword = 10005;
constexpr std::int64_t kWeakPassword = 10006;   // shorter than the least a password may be
constexpr std::int64_t kTooManyTries = 10007;   // sign-in backs off after failures
constexpr std::int64_t kCodeTooSoon = 10008;    // a new code for the address is asked for too soon
constexpr std::int64_t kNoSuchEntry = 10009;    // a sub-account or signed-in device that is not there
constexpr std::int64_t kUnavailable = 10010;    // what needs the maker's own servers or web pages
constexpr std::int64_t kBadRequest = 400;
constexpr std::int64_t kForbidden = 403;
constexpr std::int64_t kNoSuchPath = 404;
constexpr std::int64_t kTooLarge = 413;
constexpr std::int64_t kServerError = 500;
}  // namespace errorid

}  // namespace moravin::service
