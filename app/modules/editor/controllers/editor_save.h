// How the markup editors store what is open, one per opening. The open text is formatted
// against what is stored (edited lines stamped now, new lines given ids); a line still
// without an id in the field keeps the id its first save gave it, so saving twice within
// one opening writes the same lines, not the same text under new ids (which other devices
// would merge as new lines). It also keeps the account the text was loaded in, and writes
// a day item for the two day editors. A long day is formatted on a worker thread of its
// own (formatLater): for 10,000 lines that is a tenth of a second. No GTK; UI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/worker.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/sync/e_sync_type.h"
#include "utils/markdown/mark_down_env.h"

namespace moravin {

class EditorSave final {
 public:
  // The body to store for `open` against the `stored` body; completed lines last with
  // `sortCompleted`. Until stored() confirms, the ids given here are not kept.
  [[nodiscard]] std::string format(std::string_view open, const std::string& stored, const MarkDownEnv& env,
                                   bool sortCompleted);
  // The same on the worker thread, against the stored body still escaped (`storedRaw`,
  // the item's content, decoded there too): `done` gets the body and the decoded stored
  // body on a later main-loop turn, unless cancelLater() or another formatLater() came
  // first. `env` outlives the EditorSave and is safe to use off the UI thread.
  void formatLater(std::string open, std::string storedRaw, const MarkDownEnv& env, bool sortCompleted,
                   std::function<void(std::string body, std::string stored)> done);
  // Drops the result of a formatLater() still to come.
  void cancelLater();
  // A formatLater() whose result is still to come.
  [[nodiscard]] bool formatting() const { return formatting_; }
  // The body of the last format() is what the store holds now.
  void stored();
  // Another text was loaded into the field: the ids given so far belong to the old one.
  void reset();

  // The account and data space the text was loaded in.
  void rememberAccount();
  // True (logged) when the account or data space changed since rememberAccount(): the text
  // belongs to the one it was loaded in and is not written.
  [[nodiscard]] bool accountMoved(std::string_view what) const;
  [[nodiscard]] static std::int64_t currentSubAccount();

  // Writes `text` and `bg` as the day `item` unless both equal what it holds (`stored`: its
  // text as storedText() decodes it, which the caller has at hand), and asks for
  // the sync (the event sync alone when only the day's events changed). Returns the record
  // now stored (`item` when nothing was written), or nullptr when the write failed: the
  // toast was shown. `writing` runs just before the write, so that the store's own
  // notification finds the editor holding what is written; `failed` undoes it.
  [[nodiscard]] static std::shared_ptr<ItemTable> writeDay(const std::shared_ptr<ItemTable>& item,
                                                           const std::string& stored, const std::string& text, std::optional<std::uint32_t> bg,
                                                           bool eventsUpdated,
                                                           const std::function<void()>& writing = {},
                                                           const std::function<void()>& failed = {});
  static void askSync(ESyncType type);
  // The warning every editor shows when its write did not reach the disk (the editor
  // then stays open with what the user typed).
  static void showSaveFailed();

 private:
  struct Given {
    std::string id;
    std::int64_t tsp = 0;
  };
  // Trimmed line of the field -> the ids its copies were stored with, in order.
  using GivenIds = std::map<std::string, std::deque<Given>, std::less<>>;
  struct Job {
    std::string open;
    std::string storedRaw;
    GivenIds given;
    const MarkDownEnv* env = nullptr;
    bool sortCompleted = false;
  };
  struct Formatted {
    std::string body;
    std::string stored;  // decoded
    GivenIds pending;
  };

  // The body to store and the ids given to id-less lines, with `given` from earlier saves.
  [[nodiscard]] static Formatted formatWith(std::string_view open, std::string stored, const GivenIds& given,
                                            const MarkDownEnv& env, bool sortCompleted);
  [[nodiscard]] static Formatted formatJob(Job job);
  [[nodiscard]] static std::string withGivenIds(std::string_view open, const GivenIds& given, const MarkDownEnv& env);

  GivenIds given_;
  GivenIds pending_;
  bool formatting_ = false;
  std::unique_ptr<Worker<Job, Formatted>> worker_;  // made at the first formatLater()
  std::int64_t loadedSub_ = 0;
  std::uint64_t loadedGeneration_ = 0;
};

}  // namespace moravin
