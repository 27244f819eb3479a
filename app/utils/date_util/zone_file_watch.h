// Watches the zone file however it is reached: each symbolic link met on the way to it (a
// link to a link, a link to a folder of zones), the file it resolves to in its folder, and
// the mount table (a file or folder mounted over any of them). After each change it follows
// the path again and watches what the path now passes. No timer: it wakes only when one of
// these moves. UI thread.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace moravin {

class ZoneFileWatch final {
 public:
  using Changed = std::function<void()>;

  explicit ZoneFileWatch(std::string path);
  ZoneFileWatch(const ZoneFileWatch&) = delete;
  ZoneFileWatch& operator=(const ZoneFileWatch&) = delete;
  ~ZoneFileWatch();

  // Starts watching; `changed` runs on the default main context after each change, once
  // the new way to the file is watched, until stop().
  void start(Changed changed);
  void stop();
  // True while every place on the way and the mount table are watched.
  [[nodiscard]] bool watching() const { return watchedAll_ && mountsSource_ != 0; }

  // The places `path` hangs on, in the order met: each symbolic link followed, named within
  // its real folder, then what the path resolves to. A missing name ends the walk, as the
  // place to watch for its coming; so does a loop of links, at the kernel's own bound.
  [[nodiscard]] static std::vector<std::string> placesOf(const std::string& path);

 private:
  // What a file or folder mounted over a place changes: the places and the file's identity.
  struct Identity {
    std::vector<std::string> places;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  [[nodiscard]] Identity identify() const;
  // Watches the places the path passes now, again until what it passes stands still.
  void follow();
  void unwatch();
  void startMounts();

  static void onPlace(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event, gpointer self);
  static gboolean onMounts(gint fd, GIOCondition condition, gpointer self);

  std::string path_;
  Changed changed_;
  Identity identity_;                   // as of the last follow()
  std::vector<GFileMonitor*> monitors_;  // one per place, owned
  bool watchedAll_ = false;             // every place got its monitor
  int mountsFd_ = -1;
  guint mountsSource_ = 0;
};

}  // namespace moravin
