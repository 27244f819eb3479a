/*
 * Turns requests, replies and failures into log text with secrets replaced by a mask. Names decide
 * first: a header, query, form or JSON member whose name isSecretName accepts loses its whole
 * value, and other texts go through LogRedact::text. The on* writers build on maskedUrl and
 * requestLine, while JSON bodies pass through maskAt and then cut, so shortening works on text
 * that is already masked.
 */
#include "net/http/interceptors/log_interceptor.h"

#include <algorithm>
#include <cctype>

#include "utils/log_redact.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxBodyBytes = 4096;

std::string mask() { return std::string(LogRedact::kMask); }

// Rebuilds the value recursively, with the root at depth 0; anything deeper than 64 becomes the
// mask, which bounds the recursion. A secret name masks its whole value, nested objects included,
// while numbers, booleans and null under other names pass unchanged.
LogInterceptor::Json maskAt(const LogInterceptor::Json& value, int depth) {
  using Json = LogInterceptor::Json;
  if (depth > kMaxDepth) return mask();
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      out[it.key()] = LogInterceptor::isSecretName(it.key()) ? Json(mask()) : maskAt(it.value(), depth + 1);
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(maskAt(item, depth + 1));
    return out;
  }
  if (value.is_string()) return LogRedact::text(value.get_ref<const std::string&>());
  return value;
}

std::string cut(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  const std::size_t total = text.size();
  // A cut must not split a UTF-8 character: if the byte at index 4096 is the second of a two-byte
  // character, end steps back to 4095 and the character is dropped whole. The byte-count note then
  // comes on top of maxBytes.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "... (" + std::to_string(total) + " bytes)";
}

std::string headerText(const HttpRequest& request) {
  std::string out;
  for (const auto& [name, value] : request.headers) {
    if (!value) continue;
    if (!out.empty()) out += ", ";
    out += name + ": " + (LogInterceptor::isSecretName(name) ? mask() : LogRedact::text(*value));
  }
  return out;
}

std::string bodyText(const HttpRequest& request) {
  // A GET shows no body even when data is set; for other methods data wins over form.
  if (request.type == RequestType::get) return "";
  if (request.data) return LogInterceptor::maskedJsonText(*request.data, kMaxBodyBytes);
  if (request.form) {
    std::string out = "multipart {";
    bool first = true;
    for (const auto& part : request.form->parts()) {
      if (!first) out += ", ";
      first = false;
      out += part.name + ": ";
      if (part.isFile()) {
        out += "<file " + std::to_string(part.value.size()) + " bytes>";
      } else {
        out += LogInterceptor::isSecretName(part.name) ? mask() : LogRedact::text(part.value);
      }
    }
    return out + "}";
  }
  return "";
}

}  // namespace

bool LogInterceptor::isSecretName(std::string_view name) {
  if (LogRedact::isSensitiveName(name)) return true;
  // Dashes, underscores and case are dropped before the comparison, so "Delete-Id" and "delete_id"
  // both become "deleteid".
  std::string n;
  for (const char c : name) {
    if (c != '-' && c != '_') n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // The confirmation id of an account deletion is as good as a password for that step;
  // "cuid" carries the device id in the sign-in bodies.
  return n == "deleteid" || n == "cuid";
}

LogInterceptor::Json LogInterceptor::maskJson(const Json& value) { return maskAt(value, 0); }

std::string LogInterceptor::maskedJsonText(const Json& value, std::size_t maxBytes) {
  // Strict dumping throws on invalid UTF-8; the replace handler keeps a malformed string from
  // turning a log call into an exception.
  return cut(maskJson(value).dump(-1, ' ', false, Json::error_handler_t::replace), maxBytes);
}

std::string LogInterceptor::maskedText(std::string_view text, std::size_t maxBytes) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Only text that opens like an object or array is tried as JSON; if parsing fails, it falls
  // through to the plain text redaction.
  if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
    const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) return maskedJsonText(parsed, maxBytes);
  }
  return cut(LogRedact::text(text), maxBytes);
}

std::string LogInterceptor::maskedUrl(const HttpRequest& request) {
  std::string out = LogRedact::text(request.url);
  // An address that already has a query is continued: "/a?x=1" with y=2 gives "/a?x=1&y=2".
  bool first = request.url.find('?') == std::string::npos;
  for (const auto& [name, value] : request.query) {
    out += first ? '?' : '&';
    first = false;
    out += name + "=" + (isSecretName(name) ? mask() : LogRedact::text(value));
  }
  return out;
}

std::string LogInterceptor::requestLine(const HttpRequest& request) {
  std::string line = std::string("--> ") + methodName(request.type) + " " + maskedUrl(request);
  const std::string headers = headerText(request);
  if (!headers.empty()) line += " headers: {" + headers + "}";
  const std::string body = bodyText(request);
  if (!body.empty()) line += " body: " + body;
  return line;
}

void LogInterceptor::onRequest(const HttpRequest& request) { Logger::debug(kTopic, "{}", requestLine(request)); }

void LogInterceptor::onResponse(const HttpRequest& request, int status, const std::string& bodyLogText) {
  Logger::debug(kTopic, "<-- {} {} {}: {}", status, methodName(request.type), maskedUrl(request), bodyLogText);
}

void LogInterceptor::onError(const HttpRequest& request, const std::string& errordesc) {
  Logger::debug(kTopic, "<-- failed {} {}: {}", methodName(request.type), maskedUrl(request), LogRedact::text(errordesc));
}

}  // namespace moravin
