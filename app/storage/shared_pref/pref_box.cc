#include "storage/shared_pref/pref_box.h"
#include "utils/damaged_copy.h"
#include "utils/file_sync.h"
#include "utils/string_util.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string_view>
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
  // The parser stops at a NUL byte as at the end of the text: what follows it would be
  // dropped unseen, so such a text is not taken as it stands (see mendedText).
  if (text.find('\0') != std::string::npos) return std::nullopt;
  PrefBox::Json json = PrefBox::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

// The text mended of what a torn write or a bad byte leaves in an otherwise whole file:
// NUL padding after the end (a write that extended the file but never filled it) is cut,
// and bytes that are not UTF-8 (inside a text, the only place JSON allows them) become
// U+FFFD, as the record boxes do with their texts.
std::string mendedText(std::string_view text) {
  const std::size_t end = text.find_last_not_of('\0');
  return StringUtil::validUtf8(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The object of `text` after mending; nothing when the text needed no mending (decodeObject
// has judged it already) or is still not an object.
std::optional<PrefBox::Json> decodeMended(const std::string& text) {
  const std::string mended = mendedText(text);
  if (mended == text) return std::nullopt;
  return decodeObject(mended);
}

// Reads the members of a top-level object up to where the text breaks off or goes wrong:
// every member whose value was read whole is kept, a member cut inside its value is not.
class MemberSalvage {
 public:
  using Json = PrefBox::Json;
  explicit MemberSalvage(Json& out) : out_(out), dom_(out, /*allow_exceptions=*/false) {}

  bool null() { return settled(dom_.null()); }
  bool boolean(bool v) { return settled(dom_.boolean(v)); }
  bool number_integer(Json::number_integer_t v) { return settled(dom_.number_integer(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return settled(dom_.number_unsigned(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return settled(dom_.number_float(v, s)); }
  bool string(Json::string_t& v) { return settled(dom_.string(v)); }
  bool binary(Json::binary_t& v) { return settled(dom_.binary(v)); }
  bool start_object(std::size_t n) {
    ++depth_;
    return dom_.start_object(n);
  }
  bool end_object() {
    --depth_;
    return settled(dom_.end_object());
  }
  bool start_array(std::size_t n) {
    if (depth_ == 0) return false;  // the store is an object; an array holds nothing of it
    ++depth_;
    return dom_.start_array(n);
  }
  bool end_array() {
    --depth_;
    return settled(dom_.end_array());
  }
  bool key(Json::string_t& k) {
    if (depth_ == 1) open_ = k;
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    return dom_.parse_error(at, token, e);
  }

  // Drops the member whose value the text broke off in.
  void finish() {
    if (open_ && out_.is_object()) out_.erase(*open_);
  }

 private:
  bool settled(bool ok) {
    if (depth_ == 1) open_.reset();  // a top-level member's value is whole
    return ok;
  }
  Json& out_;
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
  std::optional<std::string> open_;  // the top-level member being read
};

// The members read whole from a damaged object text; nothing when none could be.
std::optional<PrefBox::Json> salvageMembers(const std::string& text) {
  PrefBox::Json out;
  try {
    MemberSalvage sax(out);
    PrefBox::Json::sax_parse(mendedText(text), &sax);
    sax.finish();
  } catch (const std::exception& e) {
    g_warning("key-value store: reading what is left of a damaged file failed: %s", e.what());
    return std::nullopt;
  }
  if (!out.is_object() || out.empty()) return std::nullopt;
  return out;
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
  const std::filesystem::path backup = dir / (name + ".bak");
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
    if (std::optional<Json> json = decodeObject(trimmed)) return json;
    return decodeMended(trimmed);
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
  } else if (std::optional<Json> mended = decodeMended(*mainText)) {
    // The newest state, whole: it wins over the backup of an earlier save.
    data_ = std::move(*mended);
    openState_ = OpenState::repaired;
  } else if (std::optional<Json> restored = fromBackup()) {
    data_ = std::move(*restored);
    openState_ = OpenState::restoredFromBackup;
  } else if (std::optional<Json> salvaged = salvageMembers(*mainText)) {
    data_ = std::move(*salvaged);
    openState_ = OpenState::salvaged;
  } else {
    data_ = Json::object();
    openState_ = OpenState::resetToEmpty;
  }

  // Whatever could not be taken as it stood is kept before it is rewritten: the main file
  // unless it loaded, and a damaged backup that held something else (while the main file
  // loads, the backup is only an older copy of it).
  const auto damagedBackup = [&] {
    if (!backupText || StringUtil::trim(*backupText).empty() || fromBackup()) return false;
    return openState_ != OpenState::loaded && (!mainText || *backupText != *mainText);
  };
  std::vector<std::filesystem::path> toKeep;
  if (mainText && !mainText->empty() && openState_ != OpenState::loaded) toKeep.push_back(main);
  if (damagedBackup()) toKeep.push_back(backup);
  for (const std::filesystem::path& damaged : toKeep) {
    const int fd = ::open(damaged.c_str(), O_RDONLY | O_CLOEXEC);
    const DamagedCopy::Result copy = fd >= 0 ? DamagedCopy::keep(damaged.string(), fd) : DamagedCopy::Result{};
    if (fd >= 0) ::close(fd);
    if (!copy.kept) {
      errno = fd < 0 ? errno : copy.error;
      error = errnoText("cannot keep a copy of the damaged store", copy.path.empty() ? damaged
                                                                                   : std::filesystem::path(copy.path));
      data_ = Json::object();
      return false;
    }
    g_warning("key-value store: the damaged file %s is kept as %s", damaged.c_str(), copy.path.c_str());
    damagedCopies_.emplace_back(copy.path);
  }

  switch (openState_) {
    case OpenState::repaired:
      g_warning("key-value store %s was damaged; mended and taken whole", main.c_str());
      break;
    case OpenState::restoredFromBackup:
      g_warning("key-value store %s was damaged; restored from its backup", main.c_str());
      break;
    case OpenState::salvaged:
      g_warning("key-value store %s and its backup were damaged; %zu readable settings kept", main.c_str(),
                data_.size());
      break;
    case OpenState::resetToEmpty:
      g_warning("key-value store %s and its backup were damaged; starting empty", main.c_str());
      break;
    case OpenState::fresh:
    case OpenState::loaded:
      break;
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
