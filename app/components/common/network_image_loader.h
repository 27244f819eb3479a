// Loads pictures from the network through a disk cache: a cached address is answered from
// the disk without a request. Downloads are capped in size, never follow a redirect and
// must decode as a picture; the account cookie goes only to the service's own https hosts.
// Cache files are named by a hash of the address in a folder only the user may read.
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
  [[nodiscard]] std::filesystem::path cachePath(const std::string& url) const;
  // Decoded pictures kept in memory by address, so a view rebuilt with an unchanged
  // address draws at once without reading and decoding the file again. The newest
  // kMemoryEntries addresses are kept.
  static constexpr std::size_t kMemoryEntries = 8;
  void remember(const std::string& url, Glib::RefPtr<Gdk::Pixbuf> picture);
  [[nodiscard]] Glib::RefPtr<Gdk::Pixbuf> inMemory(const std::string& url) const;
  void forgetMemory() { memory_.clear(); }
  [[nodiscard]] int requestsSent() const { return requests_; }

 private:
  struct Session;
  std::filesystem::path cacheDir_;
  Session* session_;
  int requests_ = 0;
  std::vector<std::pair<std::string, Glib::RefPtr<Gdk::Pixbuf>>> memory_;  // oldest first
};

}  // namespace moravin
