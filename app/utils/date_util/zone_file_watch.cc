#include "utils/date_util/zone_file_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <utility>

namespace moravin {

namespace {

// The kernel follows at most this many links in one path (its ELOOP bound); a zone's way is
// one or two links long.
constexpr int kMaxLinks = 40;
// How many times one change is followed while the path keeps moving under the walk; each
// turn is a change made between two walks a few system calls apart. Past it, the watches
// already set tell of the next move.
constexpr int kMaxFollows = 8;
// Tells which mounts changed: the kernel marks it with an error and urgent data at each change.
constexpr const char* kMountTable = "/proc/self/mountinfo";

// Puts the names of `path` in front of `rest`, in order.
void prependNames(const std::string& path, std::deque<std::string>& rest) {
  std::vector<std::string> names;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    if (end > begin) names.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  rest.insert(rest.begin(), names.begin(), names.end());
}

}  // namespace

ZoneFileWatch::ZoneFileWatch(std::string path) : path_(std::move(path)) {}

ZoneFileWatch::~ZoneFileWatch() { stop(); }

std::vector<std::string> ZoneFileWatch::placesOf(const std::string& path) {
  std::vector<std::string> places;
  std::deque<std::string> rest;
  if (!g_path_is_absolute(path.c_str())) {
    gchar* here = g_get_current_dir();
    prependNames(here, rest);
    g_free(here);
  }
  prependNames(path, rest);
  std::string real;  // the real folder walked to so far; empty for the root
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      real.erase(std::min(real.rfind('/'), real.size()));  // the root's parent is the root
      continue;
    }
    std::string place = real + "/" + name;
    struct stat status {};
    if (lstat(place.c_str(), &status) != 0) {
      // Watched in its folder, which is there, for the name to come.
      places.push_back(std::move(place));
      return places;
    }
    if (!S_ISLNK(status.st_mode)) {
      real = std::move(place);
      continue;
    }
    gchar* target = g_file_read_link(place.c_str(), nullptr);
    // A loop comes back to links already listed, and they are watched once.
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    if (target == nullptr || ++links > kMaxLinks) {
      g_free(target);
      return places;
    }
    if (g_path_is_absolute(target)) real.clear();
    prependNames(target, rest);
    g_free(target);
  }
  places.push_back(real.empty() ? "/" : real);
  return places;
}

ZoneFileWatch::Identity ZoneFileWatch::identify() const {
  Identity identity;
  identity.places = placesOf(path_);
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0) {
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  return identity;
}

void ZoneFileWatch::start(Changed changed) {
  stop();
  changed_ = std::move(changed);
  follow();
  startMounts();
}

void ZoneFileWatch::stop() {
  changed_ = nullptr;
  unwatch();
  identity_ = {};
  if (mountsSource_ != 0) g_source_remove(mountsSource_);
  mountsSource_ = 0;
  if (mountsFd_ >= 0) close(mountsFd_);
  mountsFd_ = -1;
}

void ZoneFileWatch::unwatch() {
  for (GFileMonitor* monitor : monitors_) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
  monitors_.clear();
  watchedAll_ = false;
}

void ZoneFileWatch::follow() {
  // Each place is watched before the path is walked again, so a move after that walk is
  // told by a watch and one before it is in the walk.
  for (int turn = 0; turn < kMaxFollows; ++turn) {
    Identity now = identify();
    // A watch stays on the folder it was set on: one mounted over it needs a new watch.
    // After stop() no walk matches, since each lists one place at least.
    if (now == identity_) return;
    unwatch();
    identity_ = std::move(now);
    watchedAll_ = true;
    for (const std::string& place : identity_.places) {
      GFile* file = g_file_new_for_path(place.c_str());
      GError* error = nullptr;
      GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error);
      g_object_unref(file);
      if (monitor == nullptr) {
        g_info("clock: %s cannot be watched (%s); a zone change is seen at the next look", place.c_str(),
               error != nullptr ? error->message : "unknown");
        g_clear_error(&error);
        watchedAll_ = false;
        continue;
      }
      g_signal_connect(monitor, "changed", G_CALLBACK(&ZoneFileWatch::onPlace), this);
      monitors_.push_back(monitor);
    }
  }
}

void ZoneFileWatch::startMounts() {
  mountsFd_ = open(kMountTable, O_RDONLY | O_CLOEXEC);
  if (mountsFd_ < 0) {
    g_info("clock: the mount table cannot be watched (%s); a zone mounted in place is seen at the next look",
           strerror(errno));
    return;
  }
  // A poll that reports the mark also clears it: nothing needs reading.
  mountsSource_ =
      g_unix_fd_add(mountsFd_, static_cast<GIOCondition>(G_IO_PRI | G_IO_ERR), &ZoneFileWatch::onMounts, this);
}

void ZoneFileWatch::onPlace(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
  // The zone is in the file's content or in a link's target: a new owner or mode is none.
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT ||
      event == G_FILE_MONITOR_EVENT_UNMOUNTED) {
    return;
  }
  auto* watch = static_cast<ZoneFileWatch*>(self);
  watch->follow();
  // A copy: whoever is told may stop this watch.
  const Changed changed = watch->changed_;
  if (changed) changed();
}

gboolean ZoneFileWatch::onMounts(gint, GIOCondition, gpointer self) {
  auto* watch = static_cast<ZoneFileWatch*>(self);
  // Most mounts (a disk plugged in) are nowhere on the zone's way.
  const Identity before = watch->identity_;
  watch->follow();
  if (watch->identity_ == before) return G_SOURCE_CONTINUE;
  const Changed changed = watch->changed_;
  if (changed) changed();
  return G_SOURCE_CONTINUE;
}

}  // namespace moravin
