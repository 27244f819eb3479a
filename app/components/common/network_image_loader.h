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
  [[nodiscard]] int requestsSent() const { return requests_; }

 private:
  struct Session;
  std::filesystem::path cacheDir_;
  Session* session_;
  int requests_ = 0;
};

}  // namespace moravin
