#include "storage/shared_pref/pref_box.h"
#include "utils/string_util.h"
#include "utils/file_sync.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace moravin {
namespace {

constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string errnoText(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Reads the whole file; nothing when it does not exist or cannot be read, with `err` the
// reason (taken at once: later calls overwrite errno).
std::optional<std::string> readFile(const std::filesystem::path& path, int& err) {
  err = 0;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) {
    err = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
  return std::move(out).str();
}

// The JSON object in `text`, or nothing when the text is not one (syntax, encoding or a
// top-level value that is not an object).
std::optional<PrefBox::Json> decodeObject(const std::string& text) {
  PrefBox::Json json = PrefBox::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

bool writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool syncDir(const std::filesystem::path& dir) { return FileSync::syncDirectory(dir.string()); }

// Replaces `path` with `bytes` so that a reader (or a crash at any instant) sees either
// the old or the new file, never a mix: write a temporary file, fsync, rename, fsync
// the directory so the rename itself is durable.
bool replaceFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    error = errnoText("cannot create", tmp);
    return false;
  }
  if (!writeAll(fd, bytes) || !FileSync::fullSync(fd)) {
    error = errnoText("cannot write", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = errnoText("cannot replace", path);
    ::unlink(tmp.c_str());
    return false;
  }
  syncDir(path.parent_path());
  return true;
}

}  // namespace

struct PrefBox::ListenerSet {
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Listener> fn;
  };
  std::uint64_t nextId = 1;
  std::map<std::string, std::vector<Entry>> byKey;

  [[nodiscard]] bool has(const std::string& key, std::uint64_t id) const {
    auto it = byKey.find(key);
    if (it == byKey.end()) return false;
    for (const auto& e : it->second) {
      if (e.id == id) return true;
    }
    return false;
  }
};

PrefBox::PrefBox() : listeners_(std::make_shared<ListenerSet>()) {}

PrefBox::~PrefBox() { flush(); }

std::filesystem::path PrefBox::backupPath() const {
  std::filesystem::path p = mainPath_;
  p.replace_extension(".bak");
  return p;
}

bool PrefBox::open(const std::filesystem::path& dir, const std::string& name, std::string& error) {
  if (isOpen()) return true;
  if (dir.empty() || name.empty()) {
    error = "the store directory is unknown";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // The store holds the account cookie: only the user may enter its directory.
    if (::mkdir(dir.c_str(), kDirMode) != 0 && errno != EEXIST) {
      error = errnoText("cannot create", dir);
      return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
      error = "not a directory: " + dir.string();
      return false;
    }
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = errnoText("cannot write in", dir);
    return false;
  }

  const std::filesystem::path main = dir / (name + ".gs");
  std::filesystem::path backup = dir / (name + ".bak");
  // Left behind by a save that was interrupted before its rename; never the real data.
  ::unlink((main.string() + ".tmp").c_str());
  ::unlink((backup.string() + ".tmp").c_str());

  int mainErr = 0;
  int backupErr = 0;
  const std::optional<std::string> mainText = readFile(main, mainErr);
  const std::optional<std::string> backupText = readFile(backup, backupErr);
  // A file that exists but cannot be read is not a first start: refuse rather than
  // replace it.
  if (!mainText && mainErr != ENOENT) {
    error = "cannot read " + main.string() + ": " + std::strerror(mainErr);
    return false;
  }
  auto fromBackup = [&]() -> std::optional<Json> {
    if (!backupText) return std::nullopt;
    const std::string trimmed(StringUtil::trim(*backupText));
    if (trimmed.empty()) return std::nullopt;
    return decodeObject(trimmed);
  };

  bool needSave = true;
  if (!mainText || mainText->empty()) {
    // A first start, unless a backup survives the loss of the main file: then the
    // backup is the data and must not be overwritten with an empty object.
    std::optional<Json> restored = fromBackup();
    if (restored && !restored->empty()) {
      data_ = std::move(*restored);
      openState_ = OpenState::restoredFromBackup;
    } else {
      data_ = Json::object();
      openState_ = OpenState::fresh;
    }
  } else if (std::optional<Json> loaded = decodeObject(*mainText)) {
    data_ = std::move(*loaded);
    openState_ = OpenState::loaded;
    // A crash between the two renames of a save leaves an older backup; refresh it.
    needSave = !backupText || *backupText != *mainText;
  } else if (std::optional<Json> restored = fromBackup()) {
    data_ = std::move(*restored);
    openState_ = OpenState::restoredFromBackup;
  } else {
    data_ = Json::object();
    openState_ = OpenState::resetToEmpty;
  }
  if (openState_ == OpenState::restoredFromBackup) {
    g_warning("key-value store %s was damaged; restored from its backup", main.c_str());
  } else if (openState_ == OpenState::resetToEmpty) {
    g_warning("key-value store %s and its backup were damaged; starting empty", main.c_str());
  }

  mainPath_ = main;
  if (needSave) {
    const std::string text = data_.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string saveError;
    if (!replaceFile(main, text, saveError) || !replaceFile(backupPath(), text, saveError)) {
      mainPath_.clear();
      data_ = Json::object();
      error = saveError;
      return false;
    }
    ++saveCount_;
  }
  savePending_ = false;
  return true;
}

const PrefBox::Json* PrefBox::read(const std::string& key) const {
  auto it = data_.find(key);
  if (it == data_.end() || it->is_null()) return nullptr;
  return &*it;
}

void PrefBox::write(const std::string& key, Json value) {
  if (value.is_null()) {
    data_.erase(key);
  } else {
    data_[key] = value;
  }
  ++changes_;
  scheduleSave();

  // Listeners may write, add or cancel listeners: call a snapshot, skipping entries
  // cancelled meanwhile.
  auto it = listeners_->byKey.find(key);
  if (it == listeners_->byKey.end()) return;
  const std::vector<ListenerSet::Entry> snapshot = it->second;
  auto keepAlive = listeners_;
  for (const auto& entry : snapshot) {
    if (!keepAlive->has(key, entry.id)) continue;
    try {
      (*entry.fn)(value);
    } catch (const std::exception& e) {
      g_warning("key-value store: listener of \"%s\" failed: %s", key.c_str(), e.what());
    } catch (...) {
      g_warning("key-value store: listener of \"%s\" failed", key.c_str());
    }
  }
}

Subscription PrefBox::listenKey(const std::string& key, Listener listener) {
  const std::uint64_t id = listeners_->nextId++;
  listeners_->byKey[key].push_back({id, std::make_shared<Listener>(std::move(listener))});
  std::weak_ptr<ListenerSet> weak = listeners_;
  return Subscription([weak, key, id] {
    auto set = weak.lock();
    if (!set) return;
    auto it = set->byKey.find(key);
    if (it == set->byKey.end()) return;
    std::erase_if(it->second, [id](const ListenerSet::Entry& e) { return e.id == id; });
    if (it->second.empty()) set->byKey.erase(it);
  });
}

void PrefBox::scheduleSave() {
  savePending_ = true;
  if (!isOpen()) {
    if (!warnedUnopened_) {
      g_warning("key-value store used before it was opened; changes are kept in memory only");
      warnedUnopened_ = true;
    }
    return;
  }
  if (idleSource_ != 0) return;  // one save per main-loop turn, however many writes
  idleSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, reinterpret_cast<GSourceFunc>(&PrefBox::onIdleSave), this,
                                nullptr);
}

int PrefBox::onIdleSave(void* self) {
  auto* box = static_cast<PrefBox*>(self);
  box->idleSource_ = 0;
  box->saveInBackground();
  return G_SOURCE_REMOVE;
}

PrefBox::SaveOutcome PrefBox::writeFiles(SaveJob job) {
  SaveOutcome outcome;
  if (replaceFile(job.main, job.text, outcome.error)) replaceFile(job.backup, job.text, outcome.backupError);
  return outcome;
}

void PrefBox::saveInBackground() {
  if (!isOpen()) return;
  if (!writer_) writer_ = std::make_unique<Worker<SaveJob, SaveOutcome>>(&PrefBox::writeFiles);
  // Invalid UTF-8 in a written text must not make the save fail: it is replaced.
  SaveJob job{mainPath_, backupPath(), data_.dump(-1, ' ', false, Json::error_handler_t::replace)};
  const std::uint64_t taken = changes_;
  writing_ = true;
  // Only the newest save's outcome arrives: one overtaken before it started is skipped, and
  // the outcome of one overtaken while it ran is dropped (the newer one follows it).
  writer_->run(std::move(job), [this, taken](SaveOutcome outcome) {
    writing_ = false;
    if (!outcome.error.empty()) {
      g_warning("key-value store: save failed: %s", outcome.error.c_str());
      return;  // still pending: the next write or flush tries again
    }
    ++saveCount_;
    if (changes_ == taken) savePending_ = false;
    if (!outcome.backupError.empty()) g_warning("key-value store: backup failed: %s", outcome.backupError.c_str());
  });
}

bool PrefBox::flush() {
  if (idleSource_ != 0) {
    g_source_remove(idleSource_);
    idleSource_ = 0;
  }
  if (writing_) {
    // Waits for the files being written (its outcome is dropped) so the save below never
    // races it on the same temporary file; what it wrote is written again.
    writer_.reset();
    writing_ = false;
  }
  if (!savePending_ || !isOpen()) return true;
  return saveNow();
}

bool PrefBox::saveNow() {
  SaveOutcome outcome =
      writeFiles(SaveJob{mainPath_, backupPath(), data_.dump(-1, ' ', false, Json::error_handler_t::replace)});
  if (!outcome.error.empty()) {
    g_warning("key-value store: save failed: %s", outcome.error.c_str());
    return false;  // still pending: the next write or flush tries again
  }
  savePending_ = false;
  ++saveCount_;
  if (!outcome.backupError.empty()) g_warning("key-value store: backup failed: %s", outcome.backupError.c_str());
  return true;
}

}  // namespace moravin
