/*
 * Masks sensitive values in headers, JSON and free text, with `isSensitiveName` making the
 * decision for all three. `text` first tries its input as JSON and hands a parsed document to
 * `json`; anything else goes through a scan for names followed by values, then through
 * `maskEmails`. The two routes call each other: `redactJson` sends each string it keeps back to
 * `text`, so JSON or a query string held inside a JSON string is masked too.
 */
#include "utils/log_redact.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace moravin {
namespace {

// Deeper JSON than this is masked whole: log input is outside input.
constexpr int kMaxJsonDepth = 64;

// Drops '-' and '_' and lowers the case, so "Device-Id" and "device_id" both become "deviceid";
// names in the lists below must be written in this form to match.
std::string normalise(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// Values of these run to the end of the line in free text ("Cookie: a=1; b=2").
bool isWholeLineName(const std::string& n) {
  return n.find("cookie") != std::string::npos || n == "authorization" || n == "proxyauthorization";
}

constexpr bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

constexpr bool isValueEnd(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case '&': case ';': case ',':
    case '"': case '\'': case '}': case ']': case ')': case '<': case '>':
      return true;
    default:
      return false;
  }
}

bool isEmailLocal(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isEmailDomain(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-'; }

// Replaces the local part of every e-mail address ("a.b@host.tld" -> "***@host.tld").
std::string maskEmails(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  std::size_t copied = 0;
  for (std::size_t at = in.find('@'); at != std::string::npos; at = in.find('@', at + 1)) {
    std::size_t begin = at;
    while (begin > copied && isEmailLocal(in[begin - 1])) --begin;
    std::size_t end = at + 1;
    while (end < in.size() && isEmailDomain(in[end])) ++end;
    const std::string_view domain(in.data() + at + 1, end - at - 1);
    // With no local part, or no dot in the domain ("root@localhost"), nothing is written yet;
    // `copied` stays put and a later append carries the text over.
    if (begin == at || domain.find('.') == std::string_view::npos) continue;
    out.append(in, copied, begin - copied);
    out.append(LogRedact::kMask);
    // Resumes at the '@' itself, so the sign and the domain go out with the next append.
    copied = at;
  }
  out.append(in, copied, std::string::npos);
  return out;
}

nlohmann::ordered_json redactJson(const nlohmann::ordered_json& in, int depth) {
  // The outermost value has depth 0, so a value 65 levels down becomes the mask, which bounds this
  // recursion.
  if (depth > kMaxJsonDepth) return std::string(LogRedact::kMask);
  if (in.is_object()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto it = in.begin(); it != in.end(); ++it) {
      out[it.key()] = LogRedact::isSensitiveName(it.key()) ? nlohmann::ordered_json(std::string(LogRedact::kMask))
                                                            : redactJson(it.value(), depth + 1);
    }
    return out;
  }
  if (in.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& v : in) out.push_back(redactJson(v, depth + 1));
    return out;
  }
  if (in.is_string()) return LogRedact::text(in.get_ref<const std::string&>());
  return in;
}

}  // namespace

bool LogRedact::isSensitiveName(std::string_view name) {
  const std::string n = normalise(name);
  if (n.empty()) return false;
  // These match anywhere in the normalised name, so "access_token" is caught through "token".
  // Short words belong in the exact list instead: "mid" as a fragment would also mask "middle".
  static constexpr std::array<std::string_view, 13> kContains = {
      "cookie",     "token",  "passw",      "pwd",       "secret",   "authoriz", "session",
      "credential", "apikey", "privatekey", "signature", "deviceid", "machineid"};
  for (std::string_view part : kContains) {
    if (n.find(part) != std::string::npos) return true;
  }
  // Verification codes and the ids of people and devices.
  static constexpr std::array<std::string_view, 27> kExact = {
      "code",     "vcode",    "verifycode", "verificationcode", "authcode", "smscode", "emailcode",
      "captcha",  "oauthcode", "validcode", "checkcode",        "uid",      "umid",    "mid",
      "cid",      "userid",   "accountid",  "deviceid",         "machineid", "pcname", "uname",
      "username", "email",    "mail",       "openid",           "unionid",  "phone"};
  return std::find(kExact.begin(), kExact.end(), n) != kExact.end();
}

std::map<std::string, std::string> LogRedact::headers(const std::map<std::string, std::string>& in) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : in) out.emplace(k, isSensitiveName(k) ? std::string(kMask) : text(v));
  return out;
}

std::vector<std::pair<std::string, std::string>> LogRedact::headers(
    const std::vector<std::pair<std::string, std::string>>& in) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(in.size());
  for (const auto& [k, v] : in) out.emplace_back(k, isSensitiveName(k) ? std::string(kMask) : text(v));
  return out;
}

nlohmann::ordered_json LogRedact::json(const nlohmann::ordered_json& in) { return redactJson(in, 0); }

std::string LogRedact::text(std::string_view in) {
  const auto first = in.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (in[first] == '{' || in[first] == '[')) {
    auto parsed = nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/false);
    // Text that merely starts with a bracket, such as "[net] token=abc", fails to parse and falls
    // through to the scan.
    if (!parsed.is_discarded()) {
      // Prints compactly, so the input's own spacing is lost; the replace handler substitutes
      // invalid UTF-8, where the default would throw.
      return json(parsed).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
  }

  // One pass over names; every step moves forward, so the scan is linear.
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    if (!isIdentChar(in[i])) {
      out.push_back(in[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < n && isIdentChar(in[j])) ++j;
    const std::string_view name = in.substr(i, j - i);
    out.append(name);
    i = j;
    // Scanning resumes right after the name, so a value is searched for names as well: in
    // "url=token=abc", "url" passes and "token" is then masked.
    if (!isSensitiveName(name)) continue;

    // name ["'] spaces [:=] spaces value
    std::size_t k = j;
    if (k < n && (in[k] == '"' || in[k] == '\'')) ++k;
    while (k < n && (in[k] == ' ' || in[k] == '\t')) ++k;
    // No separator means no value, as in "token expired". Since `i` still stands just after the
    // name, the characters `k` skipped are copied by the main loop.
    if (k >= n || (in[k] != ':' && in[k] != '=')) continue;
    ++k;
    while (k < n && (in[k] == ' ' || in[k] == '\t')) ++k;
    // Copies the closing quote of the name, the blanks and the separator as they stand, so only
    // the value changes.
    out.append(in.substr(j, k - j));
    if (k < n && (in[k] == '"' || in[k] == '\'')) {
      const char quote = in[k];
      std::size_t e = k + 1;
      while (e < n && in[e] != quote) e += (in[e] == '\\' && e + 1 < n) ? 2 : 1;
      out.push_back(quote);
      out.append(kMask);
      // A value cut off before its closing quote is masked to the end of the text, and no quote is
      // invented for it.
      if (e < n) out.push_back(quote);
      // For such an unclosed value `e` equals `n`, and the clamp keeps `i` from passing the end.
      i = std::min(e + 1, n);
    } else {
      std::size_t e = k;
      if (isWholeLineName(normalise(name))) {
        while (e < n && in[e] != '\n' && in[e] != '\r') ++e;
      } else {
        while (e < n && !isValueEnd(in[e])) ++e;
      }
      // An empty value gets no mask: "token=&x=1" stays as it is, and the scan goes on from '&'.
      if (e > k) out.append(kMask);
      i = e;
    }
  }
  // Runs last, over values the scan left alone; '*' is not a local-part character, so masks
  // already written stay intact.
  return maskEmails(out);
}

}  // namespace moravin
