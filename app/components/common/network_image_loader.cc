#include "components/common/network_image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <glibmm/checksum.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "net/loopback_guard.h"
#include "net/service_hosts.h"
#include "net/tls_trust.h"
#include "utils/logger.h"

namespace moravin {

constexpr const char* kTopic = "image";

struct NetworkImageLoader::Session {
  SoupSession* soup = nullptr;
};

struct NetworkImageLoader::Pending {
  Done done;
  std::filesystem::path cacheFile;
  Limits limits;
  std::weak_ptr<bool> loaderAlive;

  // Runs `done` unless the loader went meanwhile.
  void finish(Glib::RefPtr<Gdk::Pixbuf> picture) {
    if (loaderAlive.lock()) done(std::move(picture));
  }
};

namespace {

// Decodes with the C API only: it runs on worker threads. Null when the bytes are no picture.
GdkPixbuf* decodeRaw(const guint8* data, gsize size) {
  if (size == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* picture = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, data, size, nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (picture != nullptr) g_object_ref(picture);
  }
  g_object_unref(loader);
  return picture;
}

// Runs `work` on a worker thread of GIO's pool and hands its picture (owned, may be null)
// to `done` on the main context that called.
void offThread(std::function<GdkPixbuf*()> work, std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done) {
  struct Job {
    std::function<GdkPixbuf*()> work;
    std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done;
  };
  auto* job = new Job{std::move(work), std::move(done)};
  GTask* task = g_task_new(
      nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        auto* raw = static_cast<GdkPixbuf*>(g_task_propagate_pointer(G_TASK(result), nullptr));
        job->done(raw != nullptr ? Glib::wrap(raw) : Glib::RefPtr<Gdk::Pixbuf>());
      },
      job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, +[](GTask* t, gpointer, gpointer data, GCancellable*) {
    g_task_return_pointer(t, static_cast<Job*>(data)->work(), g_object_unref);
  });
  g_object_unref(task);
}

// The cached picture of `file`, or null when there is none, it is older than `maxAge`
// (then it is removed, to be fetched again) or it does not decode. Worker thread.
GdkPixbuf* readCached(const std::filesystem::path& file, std::chrono::seconds maxAge) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return nullptr;
  if (std::filesystem::file_time_type::clock::now() - written > maxAge) {
    std::filesystem::remove(file, ec);
    return nullptr;
  }
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) return nullptr;
  GdkPixbuf* picture = size <= NetworkImageLoader::kMaxBytes ? decodeRaw(reinterpret_cast<guint8*>(bytes), size)
                                                             : nullptr;
  g_free(bytes);
  return picture;
}

// Removes the oldest files of `dir` (never `keep`) until the rest fit in `maxBytes`.
// Worker thread.
void prune(const std::filesystem::path& dir, std::uintmax_t maxBytes, const std::filesystem::path& keep) {
  struct Entry {
    std::filesystem::path path;
    std::uintmax_t size;
    std::filesystem::file_time_type written;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code itemError;
    if (!item.is_regular_file(itemError)) continue;
    Entry e{item.path(), item.file_size(itemError), item.last_write_time(itemError)};
    if (itemError) continue;
    total += e.size;
    entries.push_back(std::move(e));
  }
  if (total <= maxBytes) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.written < b.written; });
  for (const Entry& e : entries) {
    if (total <= maxBytes) break;
    if (e.path == keep) continue;
    if (std::filesystem::remove(e.path, ec)) total -= e.size;
  }
}

// Decodes a downloaded body; a picture is written to `file` whole under a temporary name
// and renamed (a reader never sees half), then the folder is pruned. Worker thread.
GdkPixbuf* decodeAndStore(const std::string& body, const std::filesystem::path& file,
                          const NetworkImageLoader::Limits& limits) {
  GdkPixbuf* picture = decodeRaw(reinterpret_cast<const guint8*>(body.data()), body.size());
  if (picture == nullptr) return nullptr;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  g_chmod(file.parent_path().c_str(), 0700);
  const auto tmp = file.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  std::filesystem::rename(tmp, file, ec);
  prune(file.parent_path(), limits.maxCacheBytes, file);
  return picture;
}

bool isCookie(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "cookie";
}

// One download: the answer's body is read in chunks and counted, so that a body over the
// cap stops there whether or not its length was declared.
struct Download {
  std::unique_ptr<NetworkImageLoader::Pending> pending;
  SoupMessage* message = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* stream = nullptr;
  std::string body;

  ~Download() {
    if (stream != nullptr) g_object_unref(stream);
    g_object_unref(cancellable);
    g_object_unref(message);
  }
};

constexpr gsize kChunk = 64 * 1024;

void fail(Download* d) {
  std::unique_ptr<Download> owned(d);
  owned->pending->finish({});
}

void readNext(Download* d);

void onChunk(GObject* source, GAsyncResult* result, gpointer data) {
  auto* d = static_cast<Download*>(data);
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (chunk == nullptr) {
    Logger::warning(kTopic, "picture not loaded: {}", error != nullptr ? error->message : "read failed");
    if (error != nullptr) g_error_free(error);
    fail(d);
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {  // the end of the body
    g_bytes_unref(chunk);
    std::unique_ptr<Download> owned(d);
    auto* pending = owned->pending.release();
    offThread([body = std::move(owned->body), file = pending->cacheFile,
               limits = pending->limits] { return decodeAndStore(body, file, limits); },
              [pending](Glib::RefPtr<Gdk::Pixbuf> picture) {
                std::unique_ptr<NetworkImageLoader::Pending> owned(pending);
                owned->finish(std::move(picture));
              });
    return;
  }
  if (d->body.size() + size > NetworkImageLoader::kMaxBytes) {
    g_bytes_unref(chunk);
    Logger::warning(kTopic, "picture refused: its body passed {} bytes", NetworkImageLoader::kMaxBytes);
    g_cancellable_cancel(d->cancellable);
    fail(d);
    return;
  }
  d->body.append(bytes, size);
  g_bytes_unref(chunk);
  readNext(d);
}

void readNext(Download* d) {
  g_input_stream_read_bytes_async(d->stream, kChunk, G_PRIORITY_DEFAULT, d->cancellable, onChunk, d);
}

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* d = static_cast<Download*>(data);
  GError* error = nullptr;
  d->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (d->stream == nullptr) {
    Logger::warning(kTopic, "picture not loaded: {}", error != nullptr ? error->message : "no answer");
    if (error != nullptr) g_error_free(error);
    fail(d);
    return;
  }
  const guint status = soup_message_get_status(d->message);
  const goffset declared = soup_message_headers_get_content_length(soup_message_get_response_headers(d->message));
  if (status != SOUP_STATUS_OK || declared > static_cast<goffset>(NetworkImageLoader::kMaxBytes)) {
    Logger::warning(kTopic, "picture not loaded: status {}, declared length {}", status, declared);
    g_cancellable_cancel(d->cancellable);
    fail(d);
    return;
  }
  readNext(d);
}

}  // namespace

NetworkImageLoader& NetworkImageLoader::instance() {
  static NetworkImageLoader loader(std::filesystem::path(Glib::get_user_cache_dir()) / "moravin" / "images");
  return loader;
}

NetworkImageLoader::NetworkImageLoader(std::filesystem::path cacheDir)
    : NetworkImageLoader(std::move(cacheDir), Limits{}) {}

NetworkImageLoader::NetworkImageLoader(std::filesystem::path cacheDir, Limits limits)
    : cacheDir_(std::move(cacheDir)), limits_(limits), session_(std::make_unique<Session>()) {
  session_->soup = soup_session_new_with_options("timeout", 30, nullptr);
  TlsTrust::apply(G_OBJECT(session_->soup));
  LoopbackGuard::guard(session_->soup);  // a picture of the service's is fetched with the account cookie
}

NetworkImageLoader::~NetworkImageLoader() {
  alive_.reset();  // late callbacks see the loader gone
  soup_session_abort(session_->soup);
  g_object_unref(session_->soup);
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
  std::string key = cacheKey(url, headers);
  if (const auto found = inFlight_.find(key); found != inFlight_.end()) {
    found->second.push_back(std::move(done));  // answered by the load already under way
    return;
  }
  inFlight_[key].push_back(std::move(done));
  // Every caller that joined meanwhile hears the one answer. Taken out first: a callback
  // that loads the same address again starts a load of its own.
  Done answerAll = [this, key = std::move(key)](Glib::RefPtr<Gdk::Pixbuf> picture) {
    auto waiting = inFlight_.extract(key);
    if (waiting.empty()) return;
    for (Done& each : waiting.mapped()) each(picture);
  };
  auto pending = std::make_unique<Pending>(Pending{std::move(answerAll), cachePath(url, headers), limits_, alive_});
  // A fresh cached picture: no request. Otherwise the address is fetched once the disk
  // said no (and the loader is still there).
  auto* waiting = pending.release();
  std::weak_ptr<bool> alive = alive_;
  offThread([file = waiting->cacheFile, maxAge = limits_.maxAge] { return readCached(file, maxAge); },
            [this, alive, waiting, url, headers](Glib::RefPtr<Gdk::Pixbuf> picture) {
              std::unique_ptr<Pending> owned(waiting);
              if (picture || !alive.lock()) {
                owned->finish(std::move(picture));
                return;
              }
              fetch(std::move(owned), url, headers);
            });
}

void NetworkImageLoader::fetch(std::unique_ptr<Pending> pending, const std::string& url,
                               const std::map<std::string, std::string>& headers) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) {
    Logger::warning(kTopic, "picture not loaded: the address is not valid");
    pending->finish({});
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
  ++requests_;
  auto* d = new Download;
  d->pending = std::move(pending);
  d->message = message;
  soup_session_send_async(session_->soup, message, G_PRIORITY_DEFAULT, d->cancellable, onSent, d);
}

}  // namespace moravin
