#include "main/single_instance_guard.h"

#include <fcntl.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "init/app_identity.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr const char* kInstanceTopic = "instance";

// One read of a peer's message: collects bytes until the peer closes, up to the
// size cap, and gives up after a time-out.
struct PeerRead {
  SingleInstanceGuard* guard;
  GSocketConnection* connection;
  GCancellable* cancellable;
  guint timeout = 0;
  std::string bytes;
  char buffer[4096];
  std::function<void(const std::string&)> done;
};

void finishRead(PeerRead* read, bool ok) {
  if (read->timeout) g_source_remove(read->timeout);
  if (ok) read->done(read->bytes);
  g_io_stream_close(G_IO_STREAM(read->connection), nullptr, nullptr);
  g_object_unref(read->connection);
  g_object_unref(read->cancellable);
  delete read;
}

void readMore(PeerRead* read);

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<PeerRead*>(data);
  g_autoptr(GError) error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
  if (n < 0) {
    Logger::warning(kInstanceTopic, "dropped a message from a later start: {}", error ? error->message : "read failed");
    finishRead(read, false);
    return;
  }
  if (n == 0) {
    finishRead(read, true);
    return;
  }
  read->bytes.append(read->buffer, static_cast<size_t>(n));
  if (read->bytes.size() > SingleInstanceGuard::kMaxMessageBytes) {
    Logger::warning(kInstanceTopic, "dropped an oversized message from a later start");
    finishRead(read, false);
    return;
  }
  readMore(read);
}

void readMore(PeerRead* read) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(read->connection));
  g_input_stream_read_async(in, read->buffer, sizeof read->buffer, G_PRIORITY_DEFAULT, read->cancellable, onRead,
                            read);
}

// The longest path a Unix socket address holds, its closing NUL aside. A longer one
// would be bound under a name cut to this length, which nothing else looks for.
constexpr size_t kMaxAddressBytes = sizeof(sockaddr_un::sun_path) - 1;
// Hex digits of the data folder's SHA-256 in the socket's name: 128 bits.
constexpr size_t kKeyDigits = 32;

// Whether the kernel says the peer of `connection` is this user; `peer` gets its uid.
bool peerIsThisUser(GSocketConnection* connection, uid_t& peer) {
  g_autoptr(GCredentials) credentials =
      g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
  if (!credentials) return false;
  peer = g_credentials_get_unix_user(credentials, nullptr);
  return peer == geteuid();
}

// The folder's name for our sockets under a parent. A folder of this name followed by
// "-" and six characters was made for one run's socket alone (see placeSocket).
std::string fixedFolderName() { return std::string(kApplicationId) + "-" + std::to_string(geteuid()); }
constexpr size_t kUniqueSuffixBytes = 7;  // "-XXXXXX"

bool madeForOneRun(const std::filesystem::path& folder) {
  const std::string name = folder.filename().string(), fixed = fixedFolderName();
  return name.size() == fixed.size() + kUniqueSuffixBytes && name.starts_with(fixed + "-");
}

// Whether `parent` may hold our socket's folder: one where no other user can move our
// folder away and put another in its place: ours or root's, and writable by others only
// when sticky (like /tmp).
bool parentServes(const std::filesystem::path& parent, std::string& why) {
  struct stat st {};
  if (!parent.is_absolute() || stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "not an existing absolute folder";
    return false;
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    why = "owned by another user";
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
    why = "writable by other users";
    return false;
  }
  return true;
}

// Whether `folder` is a real folder, this user's, closed to others (tightened when left
// open): one that may hold our socket.
bool folderIsPrivate(const std::filesystem::path& folder, std::string& why) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = folder.string() + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    why = folder.string() + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    why = folder.string() + " cannot be closed to other users";
    return false;
  }
  return true;
}

// Names the data folder, however it is spelt (a link, a "..", a trailing slash), by
// its canonical path: two starts of one data folder meet, two data folders never do.
std::string folderKey(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(directory, error);
  if (error) canonical = std::filesystem::absolute(directory, error).lexically_normal();
  g_autofree gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), -1);
  return std::string(sum, kKeyDigits);
}

// Held while a start looks for a running instance and binds, and while an instance
// removes its socket at the end: two starts never both take a socket for a leftover nor
// both bind. The kernel lets it go with the process, whatever ends it. The instance that
// ends removes the lock file too, so a lock is held only once its file is still the one
// at the path: a start that waited on a removed file takes the lock again.
class StartLock final {
 public:
  explicit StartLock(std::filesystem::path path) : path_(std::move(path)) {
    // Each retry follows a removal by an ending instance: a few at most.
    constexpr int kMaxTries = 100;
    for (int i = 0; i < kMaxTries && fd_ < 0; ++i) {
      const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) return;
      int rc;
      while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      struct stat held {}, named {};
      if (rc == 0 && fstat(fd, &held) == 0 && stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        fd_ = fd;
      } else {
        close(fd);
        if (rc != 0) return;
      }
    }
  }
  ~StartLock() {
    if (fd_ >= 0) close(fd_);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;
  [[nodiscard]] bool held() const { return fd_ >= 0; }
  // Removes the lock file while the lock is held; the lock ends with this holder.
  void removeFile() {
    if (fd_ >= 0) g_unlink(path_.c_str());
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

enum class HandOver { done, leftover, noAnswer };

// Sends `arguments` to the instance listening at `path`, if it is this user's.
HandOver handOver(const std::string& path, const std::vector<std::string>& arguments) {
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
  g_autoptr(GSocketClient) client = g_socket_client_new();
  g_socket_client_set_timeout(client, 5);
  g_autoptr(GError) connectError = nullptr;
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, &connectError);
  if (!connection) {
    // Nobody listens: left by an ended run. A live socket that did not answer in time
    // is not taken over.
    return g_error_matches(connectError, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? HandOver::noAnswer
                                                                            : HandOver::leftover;
  }
  uid_t peer = static_cast<uid_t>(-1);
  if (!peerIsThisUser(connection, peer)) {
    // Our arguments are for our own program only; the name is ours to take back.
    Logger::warning(kInstanceTopic, "a socket of user {} was at {}: replacing it", static_cast<long>(peer), path);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return HandOver::leftover;
  }
  nlohmann::json list = arguments;
  const std::string message = list.dump() + "\n";
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return HandOver::done;
}

enum class Found { nothing, handedOver, noAnswer };

// What is at `path`, in a private folder of ours, for a start holding the start lock: an
// instance of ours, which got `arguments`, or nothing. Whatever else is there is a
// leftover and removed: a socket nobody listens on, or a file, a folder, a link (the link
// goes, never what it points to).
Found lookAt(const std::string& path, const std::vector<std::string>& arguments) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Found::nothing;
  if (S_ISSOCK(st.st_mode)) {
    switch (handOver(path, arguments)) {
      case HandOver::done:
        Logger::info(kInstanceTopic, "handed over to the running instance at {}", path);
        return Found::handedOver;
      case HandOver::noAnswer:
        return Found::noAnswer;
      case HandOver::leftover:
        Logger::info(kInstanceTopic, "removing stale socket {}", path);
        break;
    }
  } else {
    Logger::info(kInstanceTopic, "removing {} in the way of the socket", path);
  }
  std::error_code removeError;
  std::filesystem::remove_all(path, removeError);
  return Found::nothing;
}

// The socket's address kept in the data folder's address file, when it is one where a
// start of this data folder may have bound: the file is ours and closed to others' writes,
// the address names this data folder's socket (`name`) in a private folder of ours whose
// parent serves. Anything else is ignored.
std::optional<std::filesystem::path> keptAddress(const std::filesystem::path& file, const std::string& name) {
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char text[kMaxAddressBytes + 2];
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0) {
    n = read(fd, text, sizeof text);
  }
  close(fd);
  // One line, the address and a line feed.
  if (n < 2 || static_cast<size_t>(n) == sizeof text || text[n - 1] != '\n') return std::nullopt;
  const std::string line(text, static_cast<size_t>(n - 1));
  const std::filesystem::path address(line);
  if (line.find('\0') != std::string::npos || !address.is_absolute() || address != address.lexically_normal() ||
      address.filename() != name) {
    return std::nullopt;
  }
  std::string why;
  if (!parentServes(address.parent_path().parent_path(), why) || !folderIsPrivate(address.parent_path(), why)) {
    Logger::info(kInstanceTopic, "not using the socket address kept in {}: {}", file.string(), why);
    return std::nullopt;
  }
  return address;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(std::filesystem::path directory, OnArguments onArguments,
                                         std::vector<std::filesystem::path> socketParents)
    : directory_(std::move(directory)),
      onArguments_(std::move(onArguments)),
      socketParents_(std::move(socketParents)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
    removeOwnSocket();
  }
}

std::filesystem::path SingleInstanceGuard::defaultDirectory() {
  return std::filesystem::path(g_get_user_data_dir()) / kApplicationId;
}

std::vector<std::filesystem::path> SingleInstanceGuard::defaultSocketParents() {
  std::vector<std::filesystem::path> parents;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) parents.emplace_back(runtime);
  parents.emplace_back(g_get_tmp_dir());
  return parents;
}

bool SingleInstanceGuard::makeDirectory(std::string& error) const {
  if (g_mkdir_with_parents(directory_.c_str(), 0700) == 0) return true;
  error = "cannot create " + directory_.string();
  return false;
}

std::optional<std::filesystem::path> SingleInstanceGuard::placeSocket(std::string& error) {
  if (!makeDirectory(error)) return std::nullopt;
  const std::string name = folderKey(directory_) + ".socket";
  std::string refusals;
  auto refuse = [&](const std::filesystem::path& parent, const std::string& why) {
    refusals += (refusals.empty() ? "" : "; ") + parent.string() + ": " + why;
  };
  // Parents that serve where something not ours holds the fixed name.
  std::vector<std::filesystem::path> taken;
  for (const auto& parent : socketParents_) {
    std::string why;
    if (!parentServes(parent, why)) {
      refuse(parent, why);
      continue;
    }
    const std::filesystem::path folder = parent / fixedFolderName();
    if ((folder / name).string().size() > kMaxAddressBytes) {
      refuse(parent, "its path is too long for a socket");
      continue;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      refuse(parent, folder.string() + ": " + g_strerror(errno));
      continue;
    }
    if (!folderIsPrivate(folder, why)) {
      refuse(parent, why);
      taken.push_back(parent);
      continue;
    }
    socketPath_ = folder / name;
    ownFolder_ = false;
    return socketPath_;
  }
  // Anyone may take a name known beforehand in a shared folder. A folder made under a
  // name nobody can know (mkdir refuses one that exists) is ours; later starts find it
  // through the address kept in the data folder.
  for (const auto& parent : taken) {
    std::string folder = (parent / (fixedFolderName() + "-XXXXXX")).string();
    if (folder.size() + 1 + name.size() > kMaxAddressBytes) {
      refuse(parent, "the path of a folder of another name is too long for a socket");
      continue;
    }
    if (!mkdtemp(folder.data())) {
      refuse(parent, folder + ": " + g_strerror(errno));
      continue;
    }
    Logger::warning(kInstanceTopic, "{} is not ours: the socket goes to {}", (parent / fixedFolderName()).string(),
                    folder);
    socketPath_ = std::filesystem::path(folder) / name;
    ownFolder_ = true;
    return socketPath_;
  }
  error = "no folder for the single-instance socket (" + refusals +
          "): set XDG_RUNTIME_DIR to a short folder of your own with mode 0700";
  return std::nullopt;
}

// Both in the data folder, which every start of it shares whatever its environment.
std::filesystem::path SingleInstanceGuard::lockPath() const { return directory_ / "single-instance.lock"; }
std::filesystem::path SingleInstanceGuard::addressPath() const { return directory_ / "single-instance.address"; }

SingleInstanceGuard::Outcome SingleInstanceGuard::run(const std::vector<std::string>& arguments,
                                                      std::string& error) {
  if (!makeDirectory(error)) return Outcome::failed;
  StartLock lock(lockPath());
  if (!lock.held()) {
    error = "cannot lock " + lockPath().string();
    return Outcome::failed;
  }
  auto noAnswer = [&](const std::filesystem::path& path) {
    error = "the running instance at " + path.string() + " does not answer";
    return Outcome::failed;
  };

  // The running instance, wherever a start from another environment put it.
  const std::string name = folderKey(directory_) + ".socket";
  if (const auto kept = keptAddress(addressPath(), name)) {
    switch (lookAt(kept->string(), arguments)) {
      case Found::handedOver:
        return Outcome::handedOver;
      case Found::noAnswer:
        return noAnswer(*kept);
      case Found::nothing:
        // A crash's: the folder made for that socket alone goes with it.
        if (madeForOneRun(kept->parent_path())) g_rmdir(kept->parent_path().c_str());
        break;
    }
  }

  if (!placeSocket(error)) return Outcome::failed;
  const std::string path = socketPath_.string();
  switch (lookAt(path, arguments)) {
    case Found::handedOver:
      return Outcome::handedOver;
    case Found::noAnswer:
      return noAnswer(socketPath_);
    case Found::nothing:
      break;
  }

  service_ = g_socket_service_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
  g_autoptr(GError) bindError = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &bindError)) {
    error = (bindError ? std::string(bindError->message) : std::string("bind failed")) + " (" + path + ")";
    g_clear_object(&service_);
    if (ownFolder_) g_rmdir(socketPath_.parent_path().c_str());
    return Outcome::failed;
  }
  g_chmod(path.c_str(), 0600);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    boundDevice_ = st.st_dev;
    boundInode_ = st.st_ino;
  }
  const std::string line = path + "\n";
  g_autoptr(GError) keepError = nullptr;
  if (!g_file_set_contents_full(addressPath().c_str(), line.data(), static_cast<gssize>(line.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &keepError)) {
    Logger::warning(kInstanceTopic, "starts from another environment will not find this one: {}",
                    keepError ? keepError->message : "cannot write " + addressPath().string());
  }
  g_signal_connect(service_, "incoming", G_CALLBACK(&SingleInstanceGuard::onIncoming), this);
  g_socket_service_start(service_);
  return Outcome::first;
}

void SingleInstanceGuard::removeOwnSocket() {
  // A later start may already have taken the name for its own socket: that one stays.
  StartLock lock(lockPath());
  struct stat st {};
  if (lock.held() && lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == boundDevice_ &&
      st.st_ino == boundInode_) {
    g_unlink(socketPath_.c_str());
    g_autofree gchar* kept = nullptr;
    if (g_file_get_contents(addressPath().c_str(), &kept, nullptr, nullptr) && socketPath_.string() + "\n" == kept) {
      g_unlink(addressPath().c_str());
    }
    if (ownFolder_) g_rmdir(socketPath_.parent_path().c_str());
    lock.removeFile();
  }
}

gboolean SingleInstanceGuard::onIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                                         gpointer self) {
  auto* guard = static_cast<SingleInstanceGuard*>(self);
  uid_t peer = static_cast<uid_t>(-1);
  if (!peerIsThisUser(connection, peer)) {
    Logger::warning(kInstanceTopic, "refused a connection from user {}", static_cast<long>(peer));
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }
  auto* read = new PeerRead{guard, G_SOCKET_CONNECTION(g_object_ref(connection)), g_cancellable_new()};
  read->done = [guard](const std::string& bytes) { guard->deliver(bytes); };
  // A peer that never closes its end is cut off.
  read->timeout = g_timeout_add_seconds(
      kReadTimeoutSeconds,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<PeerRead*>(data);
        r->timeout = 0;
        g_cancellable_cancel(r->cancellable);
        return G_SOURCE_REMOVE;
      },
      read);
  readMore(read);
  return TRUE;
}

void SingleInstanceGuard::deliver(const std::string& bytes) {
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
    Logger::warning(kInstanceTopic, "dropped a message that is not UTF-8");
    return;
  }
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) {
    Logger::warning(kInstanceTopic, "dropped a message that is not a JSON list");
    return;
  }
  std::vector<std::string> args;
  for (const auto& item : doc) {
    if (!item.is_string()) {
      Logger::warning(kInstanceTopic, "dropped a message with a non-text argument");
      return;
    }
    args.push_back(item.get<std::string>());
  }
  if (onArguments_) onArguments_(args);
}

}  // namespace moravin
