// One key-value store: a JSON object of top-level keys held in memory and saved to
// "<dir>/<name>.gs" with a backup "<dir>/<name>.bak". Writes are visible at once and tell
// the key's listeners synchronously; the file is saved once per main-loop turn
// (coalesced), atomically (temp file, fsync, rename), and the backup is rewritten after
// every save. The text is taken on the UI thread and the files are written on a thread of
// the store's own: the flushes to the disk take tens of milliseconds on a busy disk, and a
// sync that stores its timestamps would otherwise hold the window that long. Reads never
// touch the file. Owned by SharedPref; UI thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/subscription.h"
#include "framework/worker.h"

namespace moravin {

class PrefBox final {
 public:
  using Json = nlohmann::ordered_json;
  using Listener = std::function<void(const Json& value)>;  // null when the key was removed

  // How open() found the files; for the start-up log and tests. repaired: the main file
  // was taken after mending what kept it from being read whole (NUL padding after the
  // object, bytes that are not UTF-8 inside its texts); salvaged: neither file could be
  // read whole, and the members read before the main file breaks off were kept.
  enum class OpenState { fresh, loaded, repaired, restoredFromBackup, salvaged, resetToEmpty };

  PrefBox();
  PrefBox(const PrefBox&) = delete;
  PrefBox& operator=(const PrefBox&) = delete;
  ~PrefBox();  // flushes a pending save

  // Opens "<dir>/<name>.gs", creating `dir` (0700) when missing. A missing or empty main
  // file is a first start unless the backup holds an object; a main file that is not a
  // JSON object is mended when it can be (see OpenState), else restored from the backup,
  // else from the members that could be read, else from {}. Before a file that could not
  // be taken as it stood is rewritten, its bytes are kept as "<file>.damaged-<stamp>".
  // The repaired state is saved at once. False (with `error`) when the directory or files
  // cannot be created or written, or a damaged file cannot be kept (nothing is rewritten).
  [[nodiscard]] bool open(const std::filesystem::path& dir, const std::string& name, std::string& error);
  [[nodiscard]] bool isOpen() const { return !mainPath_.empty(); }
  [[nodiscard]] OpenState openState() const { return openState_; }
  [[nodiscard]] const std::filesystem::path& mainPath() const { return mainPath_; }
  [[nodiscard]] std::filesystem::path backupPath() const;
  // The copies of damaged files that open() kept.
  [[nodiscard]] const std::vector<std::filesystem::path>& damagedCopies() const { return damagedCopies_; }

  // The raw value, or nullptr when absent.
  [[nodiscard]] const Json* read(const std::string& key) const;
  [[nodiscard]] bool contains(const std::string& key) const { return read(key) != nullptr; }

  // Typed read: nothing when absent or of another type. T is bool, an integer type,
  // double or std::string; an integer is accepted where a double is asked for, an
  // integer out of T's range counts as another type.
  template <class T>
  [[nodiscard]] std::optional<T> get(const std::string& key) const;
  // Typed read with the key's default for absent or mistyped values.
  template <class T>
  [[nodiscard]] T getOr(const std::string& key, T fallback) const {
    return get<T>(key).value_or(std::move(fallback));
  }

  // Stores `value` (null removes the key), tells the key's listeners and schedules a save.
  void write(const std::string& key, Json value);
  void remove(const std::string& key) { write(key, nullptr); }

  // Calls `listener` with the new value after every write of `key` until the returned
  // subscription ends.
  [[nodiscard]] Subscription listenKey(const std::string& key, Listener listener);

  // The whole in-memory object (copy-free view).
  [[nodiscard]] const Json& data() const { return data_; }

  // Saves now if a save is pending, after waiting for a save under way on the store's
  // thread. Call on every exit path. False when the save failed (the data stays pending
  // and is retried on the next write or flush).
  bool flush();
  // True from a write until a save of it (or of a later state) is on the disk.
  [[nodiscard]] bool savePending() const { return savePending_; }
  // Completed saves of the main file since open(); for diagnostics and tests.
  [[nodiscard]] std::uint64_t saveCount() const { return saveCount_; }

 private:
  struct ListenerSet;
  struct SaveJob {
    std::filesystem::path main;
    std::filesystem::path backup;
    std::string text;
  };
  struct SaveOutcome {
    std::string error;        // empty when the main file was saved
    std::string backupError;  // empty when the backup was rewritten as well
  };
  static SaveOutcome writeFiles(SaveJob job);
  void scheduleSave();
  void saveInBackground();
  bool saveNow();
  static int onIdleSave(void* self);

  Json data_ = Json::object();
  std::filesystem::path mainPath_;
  OpenState openState_ = OpenState::fresh;
  std::vector<std::filesystem::path> damagedCopies_;
  bool savePending_ = false;
  std::uint64_t saveCount_ = 0;
  std::shared_ptr<ListenerSet> listeners_;
  unsigned idleSource_ = 0;  // the scheduled save; removed by flush() and the destructor
  std::uint64_t changes_ = 0;  // writes so far: a save settles what was written before its text was taken
  std::unique_ptr<Worker<SaveJob, SaveOutcome>> writer_;  // made at the first save
  bool writing_ = false;  // a save was handed to the writer and its outcome is still to come
  bool warnedUnopened_ = false;
};

template <class T>
std::optional<T> PrefBox::get(const std::string& key) const {
  const Json* v = read(key);
  if (v == nullptr) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (v->is_boolean()) return v->get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v->is_string()) return v->get<std::string>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v->is_number()) return static_cast<T>(v->get<double>());
  } else if constexpr (std::is_integral_v<T>) {
    if (v->is_number_unsigned()) {
      const auto u = v->get<std::uint64_t>();
      if (std::in_range<T>(u)) return static_cast<T>(u);
    } else if (v->is_number_integer()) {
      const auto i = v->get<std::int64_t>();
      if (std::in_range<T>(i)) return static_cast<T>(i);
    }
  } else {
    static_assert(sizeof(T) == 0, "PrefBox::get supports bool, integers, double and std::string");
  }
  return std::nullopt;
}

}  // namespace moravin
