/*
 * Looks up and edits headers through one case-insensitive name comparison, and builds the final
 * address from url and query without changing either.
 */
#include "net/http/http_request.h"

#include <glib.h>

#include <algorithm>

#include "net/url_global.h"

namespace moravin {
namespace {

// Equal sizes are required first, so a mere prefix does not match and the compare stays inside
// both views.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool HttpRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

// The first match wins; an empty result means either no such header or one without a value, which
// hasHeader tells apart.
std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

void HttpRequest::addHeaderIfAbsent(std::string name, std::string value) {
  if (!hasHeader(name)) headers.emplace_back(std::move(name), std::move(value));
}

bool HttpRequest::removeHeader(std::string_view name) {
  return std::erase_if(headers, [&](const auto& h) { return sameName(h.first, name); }) > 0;
}

std::string HttpRequest::fullUrl() const {
  if (query.empty()) return url;
  std::string out = url;
  // A url ending in "/a?x=1" with the parameter y=2 becomes "/a?x=1&y=2".
  out += url.find('?') == std::string::npos ? '?' : '&';
  bool first = true;
  for (const auto& [name, value] : query) {
    if (!first) out += '&';
    first = false;
    out += UrlGlobal::encodeComponent(name);
    out += '=';
    out += UrlGlobal::encodeComponent(value);
  }
  return out;
}

}  // namespace moravin
