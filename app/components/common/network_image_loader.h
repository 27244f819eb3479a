// Loads pictures from the network through a disk cache: a cached address is answered from
// the disk without a request. Downloads are capped in size, never follow a redirect and
// must decode as a picture; the account cookie goes only to the service's own https hosts.
// Cache files are named by a hash of the address in a folder only the user may read; a
// picture fetched with the cookie is cached for that cookie alone (another account asks
// anew instead of seeing the first one's picture).
// UI thread.
#pragma once

#include <gdkmm/pixbuf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace moravin {

class NetworkImageLoader final {
 public:
  static constexpr std::size_t kMaxBytes = 5 * 1024 * 1024;
  using Done = std::function<void(Glib::RefPtr<Gdk::Pixbuf>)>;  // null: failed

  // The application's loader, caching below the user's cache folder.
  [[nodiscard]] static NetworkImageLoader& instance();
  explicit NetworkImageLoader(std::filesystem::path cacheDir);
  ~NetworkImageLoader();
  NetworkImageLoader(const NetworkImageLoader&) = delete;
  NetworkImageLoader& operator=(const NetworkImageLoader&) = delete;

  // Calls `done` once, on a later main-loop turn.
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

 private:
  // The address, and for our hosts the cookie sent with it.
  [[nodiscard]] static std::string cacheKey(const std::string& url, const std::map<std::string, std::string>& headers);
  struct Session;
  std::filesystem::path cacheDir_;
  Session* session_;
  int requests_ = 0;
  std::vector<std::pair<std::string, Glib::RefPtr<Gdk::Pixbuf>>> memory_;  // oldest first
};

}  // namespace moravin
