// Writes a page of downloaded records a data service staged: the records its map still
// holds go to the box in one write, after the service told its views. UI thread.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "framework/controller.h"
#include "services/calendar/insertion_map.h"
#include "storage/hive_db/record_box.h"
#include "utils/logger.h"

namespace moravin {

class StagedPage {
 public:
  StagedPage() = delete;

  // `keyOf(record)` is the record's key in `held`. A staged record whose place in `held`
  // another save took meanwhile is handed with that record to `retake(staged, current)`,
  // which may take the download in again (then `held` holds the staged record once more).
  // With `done` the disk work runs on the box's writer thread and `done` gets its status;
  // without it the write is synchronous. `staged` is empty afterwards. Failures are logged
  // under `topic` naming `records`.
  template <typename T, typename KeyOf, typename Retake>
  static void save(Controller& service, RecordBox<T>& box, const InsertionMap<std::shared_ptr<T>>& held,
                   KeyOf keyOf, Retake retake, typename RecordBox<T>::Entries& staged, HiveBox::WriteDone done,
                   std::string_view topic, std::string_view records) {
    // One box write for the page: a synced write per record made a first sync take minutes.
    // A record the map no longer holds was replaced by a save of its own (or the account
    // left): writing the staged one after it as it stands would bring the older version
    // back, and dropping it would lose the download once the run keeps its timestamp, so
    // the service decides whether the save takes the download in.
    std::erase_if(staged, [&](const auto& entry) {
      const auto* current = held.find(keyOf(*entry.second));
      if (current == nullptr) return true;
      if (*current == entry.second) return false;
      retake(entry.second, *current);
      current = held.find(keyOf(*entry.second));
      return current == nullptr || *current != entry.second;
    });
    service.update();
    if (done) {
      box.putAllQueued(staged, [done = std::move(done), topic = std::string(topic),
                                records = std::string(records)](const HiveStatus& status) {
        logFailure(status, topic, records);
        done(status);
      });
    } else if (!staged.empty()) {
      logFailure(box.putAll(staged), topic, records);
    }
    staged.clear();
  }

 private:
  static void logFailure(const HiveStatus& status, std::string_view topic, std::string_view records) {
    if (!status.isOk()) Logger::error(topic, "a page of downloaded {} not written: {}", records, status.message());
  }
};

}  // namespace moravin
