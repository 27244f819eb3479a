/*
 * Screens an address, then passes it to the caller's opener or to the desktop, and gathers each
 * way of failing into one path. `launchURL` runs the screen first, so neither opener sees an
 * address that `isLaunchableUrl` refused. Each step leaves its reason in one error string, which
 * goes to the log, while the failure callback receives only the address.
 */
#include "utils/launch_url.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "utils/logger.h"
#include "utils/log_redact.h"

namespace moravin {
namespace {

bool openWithDesktop(const std::string& uri, GtkWindow* parent, std::string& error) {
  GError* err = nullptr;
  gboolean ok = FALSE;
  if (parent != nullptr) {
    ok = gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &err);
  } else {
    // "Can the desktop open it?": a handler must exist for the scheme.
    char* scheme = g_uri_parse_scheme(uri.c_str());
    GAppInfo* handler = scheme != nullptr ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    g_free(scheme);
    if (handler == nullptr) {
      error = "no application handles this address";
      return false;
    }
    // The handler was only a probe; the launch below does its own lookup by address.
    g_object_unref(handler);
    ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err);
  }
  if (!ok) {
    // GLib may report failure without filling in an error, hence the fallback text.
    error = err != nullptr ? err->message : "unknown error";
    g_clear_error(&err);
    return false;
  }
  return true;
}

// The address as one log line: control characters shown as \xNN.
std::string printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 0x80 up out of this branch, so UTF-8 text stays
    // readable; a line feed (0x0a) comes out as \x0a.
    if (u < 0x20 || u == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool isLaunchableUrl(std::string_view url) {
  if (url.empty()) return false;
  // Blanks and control characters are never part of an address we hand over.
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      })) {
    return false;
  }
  // `g_uri_parse` needs a terminated string, which a view does not promise.
  const std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host != nullptr && *host != '\0';
  g_uri_unref(uri);
  return ok;
}

bool launchURL(const std::string& url, const std::function<void(const std::string& url)>& onFailure,
               const UrlOpener& opener, GtkWindow* parent) {
  std::string error;
  bool opened = false;
  if (!isLaunchableUrl(url)) {
    error = "only http and https addresses are opened";
  } else if (opener) {
    opened = opener(url, error);
  } else {
    opened = openWithDesktop(url, parent, error);
  }
  if (opened) return true;
  // Redaction runs on the raw text, where a line break still ends a cookie value; escaping comes
  // second. A refused address can hold control characters, so it must not be logged raw.
  Logger::warning("launch", "cannot open {}: {}", printable(LogRedact::text(url)), error);
  if (onFailure) onFailure(url);
  return false;
}

}  // namespace moravin
