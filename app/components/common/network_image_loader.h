// Loads pictures from the network through a disk cache: a cached address is answered from
// the disk without a request. Downloads are capped in size (counted as they arrive, so a
// body without a declared length stops at the cap), never follow a redirect and must
// decode as a picture; the account cookie goes only to the service's own https hosts.
// Cache files are named by a hash of the address in a folder only the user may read; a
// picture fetched with the cookie is cached for that cookie alone (another account asks
// anew instead of seeing the first one's picture). A file older than the age limit is
// fetched again, and after each download the oldest files go until the folder is within
// its size limit. Files are read, decoded, written and pruned on worker threads;
// callbacks come on the UI thread, which calls everything.
#pragma once

#include <gdkmm/pixbuf.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moravin {

class NetworkImageLoader final {
 public:
  static constexpr std::size_t kMaxBytes = 5 * 1024 * 1024;
  struct Limits {
    std::uintmax_t maxCacheBytes = 50 * 1024 * 1024;  // the whole folder
    std::chrono::seconds maxAge = std::chrono::hours(24 * 30);
  };
  using Done = std::function<void(Glib::RefPtr<Gdk::Pixbuf>)>;  // null: failed

  // The application's loader, caching below the user's cache folder.
  [[nodiscard]] static NetworkImageLoader& instance();
  explicit NetworkImageLoader(std::filesystem::path cacheDir);
  NetworkImageLoader(std::filesystem::path cacheDir, Limits limits);
  ~NetworkImageLoader();
  NetworkImageLoader(const NetworkImageLoader&) = delete;
  NetworkImageLoader& operator=(const NetworkImageLoader&) = delete;

  // Calls `done` once, on a later main-loop turn (not after the loader is gone). A load
  // of an address (and cookie) already being loaded sends no request of its own: it gets
  // the answer of the one under way.
  void load(const std::string& url, const std::map<std::string, std::string>& headers, Done done);
  // The cache file of `url` fetched with `headers` (a picture fetched from our hosts with
  // the account cookie is kept for that cookie only).
  [[nodiscard]] std::filesystem::path cachePath(const std::string& url,
                                                const std::map<std::string, std::string>& headers = {}) const;
  // Decoded pictures kept in memory under the same key as the cache file, so a view
  // rebuilt with an unchanged address draws at once without reading and decoding the
  // file again. The newest kMemoryEntries pictures are kept.
  static constexpr std::size_t kMemoryEntries = 8;
  void remember(const std::string& url, const std::map<std::string, std::string>& headers,
                Glib::RefPtr<Gdk::Pixbuf> picture);
  [[nodiscard]] Glib::RefPtr<Gdk::Pixbuf> inMemory(const std::string& url,
                                                   const std::map<std::string, std::string>& headers = {}) const;
  void forgetMemory() { memory_.clear(); }
  [[nodiscard]] int requestsSent() const { return requests_; }

  struct Pending;  // one load in flight (its callback and cache file)

 private:
  // The address, and for our hosts the cookie sent with it.
  [[nodiscard]] static std::string cacheKey(const std::string& url, const std::map<std::string, std::string>& headers);
  struct Session;
  void fetch(std::unique_ptr<Pending> pending, const std::string& url,
             const std::map<std::string, std::string>& headers);

  std::filesystem::path cacheDir_;
  Limits limits_;
  std::unique_ptr<Session> session_;
  int requests_ = 0;
  std::vector<std::pair<std::string, Glib::RefPtr<Gdk::Pixbuf>>> memory_;  // oldest first
  std::unordered_map<std::string, std::vector<Done>> inFlight_;  // cache key -> callers waiting
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
