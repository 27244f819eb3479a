#include "components/common/network_image_loader.h"

#include <gdkmm/pixbufloader.h>
#include <glib/gstdio.h>
#include <glibmm/checksum.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "net/service_hosts.h"
#include "net/tls_trust.h"
#include "utils/logger.h"

namespace moravin {

struct NetworkImageLoader::Session {
  SoupSession* soup = nullptr;
};

namespace {

Glib::RefPtr<Gdk::Pixbuf> decode(const guint8* data, gsize size) {
  if (size == 0) return {};
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(data, size);
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

bool isCookie(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "cookie";
}

struct Pending {
  NetworkImageLoader::Done done;
  std::filesystem::path cacheFile;
};

void finish(Pending* pending, Glib::RefPtr<Gdk::Pixbuf> picture) {
  pending->done(std::move(picture));
  delete pending;
}

}  // namespace

NetworkImageLoader& NetworkImageLoader::instance() {
  static NetworkImageLoader loader(std::filesystem::path(Glib::get_user_cache_dir()) / "moravin" / "images");
  return loader;
}

NetworkImageLoader::NetworkImageLoader(std::filesystem::path cacheDir)
    : cacheDir_(std::move(cacheDir)), session_(new Session) {
  session_->soup = soup_session_new_with_options("timeout", 30, nullptr);
  TlsTrust::apply(G_OBJECT(session_->soup));
}

NetworkImageLoader::~NetworkImageLoader() {
  soup_session_abort(session_->soup);
  g_object_unref(session_->soup);
  delete session_;
}

std::string NetworkImageLoader::cacheKey(const std::string& url,
                                         const std::map<std::string, std::string>& headers) {
  std::string key = url;
  if (ServiceHosts::isServiceUrl(url)) {
    for (const auto& [name, value] : headers) {
      // A NUL cannot occur in an address or a header value: the two parts stay apart.
      if (isCookie(name) && !value.empty()) key += std::string(1, '\0') + value;
    }
  }
  return key;
}

std::filesystem::path NetworkImageLoader::cachePath(const std::string& url,
                                                   const std::map<std::string, std::string>& headers) const {
  return cacheDir_ / Glib::Checksum::compute_checksum(Glib::Checksum::CHECKSUM_SHA256, cacheKey(url, headers));
}

void NetworkImageLoader::remember(const std::string& url, const std::map<std::string, std::string>& headers,
                                  Glib::RefPtr<Gdk::Pixbuf> picture) {
  if (!picture || url.empty()) return;
  const std::string key = cacheKey(url, headers);
  std::erase_if(memory_, [&](const auto& entry) { return entry.first == key; });
  if (memory_.size() >= kMemoryEntries) memory_.erase(memory_.begin());
  memory_.emplace_back(key, std::move(picture));
}

Glib::RefPtr<Gdk::Pixbuf> NetworkImageLoader::inMemory(const std::string& url,
                                                      const std::map<std::string, std::string>& headers) const {
  const std::string key = cacheKey(url, headers);
  for (const auto& [stored, picture] : memory_) {
    if (stored == key) return picture;
  }
  return {};
}

void NetworkImageLoader::load(const std::string& url, const std::map<std::string, std::string>& headers, Done done) {
  auto* pending = new Pending{std::move(done), cachePath(url, headers)};
  // A cached picture: no request.
  std::error_code ec;
  if (std::filesystem::is_regular_file(pending->cacheFile, ec)) {
    std::string bytes;
    try {
      bytes = Glib::file_get_contents(pending->cacheFile.string());
    } catch (const Glib::Error&) {
    }
    if (auto picture = decode(reinterpret_cast<const guint8*>(bytes.data()), bytes.size())) {
      Glib::signal_idle().connect_once([pending, picture] { finish(pending, picture); });
      return;
    }
  }
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (!message) {
    Glib::signal_idle().connect_once([pending] { finish(pending, {}); });
    return;
  }
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  const bool ours = ServiceHosts::isServiceUrl(url);
  SoupMessageHeaders* out = soup_message_get_request_headers(message);
  for (const auto& [name, value] : headers) {
    // The account cookie never goes to another host (an avatar on a third-party server).
    if (isCookie(name) && !ours) continue;
    soup_message_headers_replace(out, name.c_str(), value.c_str());
  }
  // A declared length over the cap ends the download before its body.
  GCancellable* cancellable = g_cancellable_new();
  g_signal_connect_data(
      message, "got-headers", G_CALLBACK(+[](SoupMessage* m, gpointer c) {
        const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(m));
        if (length > static_cast<goffset>(kMaxBytes)) g_cancellable_cancel(G_CANCELLABLE(c));
      }),
      g_object_ref(cancellable), +[](gpointer c, GClosure*) { g_object_unref(c); }, GConnectFlags(0));
  ++requests_;
  soup_session_send_and_read_async(
      session_->soup, message, G_PRIORITY_DEFAULT, cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        SoupMessage* m = soup_session_get_async_result_message(SOUP_SESSION(source), result);
        const guint status = m ? soup_message_get_status(m) : 0;
        Glib::RefPtr<Gdk::Pixbuf> picture;
        if (error) {
          Logger::warning("image", "picture not loaded: {}", error->message);
          g_error_free(error);
        } else if (status == SOUP_STATUS_OK && body && g_bytes_get_size(body) <= kMaxBytes) {
          gsize size = 0;
          const auto* data = static_cast<const guint8*>(g_bytes_get_data(body, &size));
          picture = decode(data, size);
          if (picture) {
            // Written whole under a temporary name, then renamed: a reader never sees half.
            std::error_code ec;
            std::filesystem::create_directories(pending->cacheFile.parent_path(), ec);
            g_chmod(pending->cacheFile.parent_path().c_str(), 0700);
            const auto tmp = pending->cacheFile.string() + ".part";
            {
              std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
              file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            }
            std::filesystem::rename(tmp, pending->cacheFile, ec);
          }
        }
        if (body) g_bytes_unref(body);
        finish(pending, picture);
      },
      pending);
  g_object_unref(cancellable);
  g_object_unref(message);
}

}  // namespace moravin
