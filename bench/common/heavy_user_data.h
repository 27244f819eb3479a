// The records of a heavy user, as the data benchmarks load them: 10,000 events (two
// thirds one-off, the rest over every kind of repeat rule) and 7,300 day items (twenty
// years of days), written into record boxes opened in a temporary folder. The same
// numbers always give the same records. Benchmark set-up only; one thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class HeavyUserData final {
 public:
  static constexpr int kEvents = 10'000;
  static constexpr int kItems = 7'300;

  // Where the records lie in time, and what a benchmark adds to them.
  struct Layout {
    // Event start dates are spread evenly over eventSpanDays from firstEventStart. By
    // default events start over 2022-2026 and items run from 2006 over twenty years, so
    // today's entry lies hundreds of entries deep in the newest-first lists.
    std::chrono::local_days firstEventStart{std::chrono::year{2022} / std::chrono::January / 1};
    int eventSpanDays = 1826;
    // Item n is the item of the date firstItemDate + n days.
    std::chrono::local_days firstItemDate{std::chrono::year{2006} / std::chrono::January / 1};
    // Called with each record and its number once it is complete; may be empty.
    std::function<void(int, EventTable&)> editEvent;
    std::function<void(int, ItemTable&)> editItem;
  };

  HeavyUserData() = delete;

  // The repeat rule of the n-th event: the mix a long-time user collects.
  [[nodiscard]] static std::string ruleOf(int n);
  [[nodiscard]] static std::shared_ptr<EventTable> eventOf(int n, const Layout& layout);
  [[nodiscard]] static std::shared_ptr<ItemTable> itemOf(int n, const Layout& layout);

  // Opens the record boxes in a new temporary folder named from the prefix and puts
  // every event and item into them. A benchmark without its data measures nothing, so
  // any failure ends the program. The folder, for closeBoxes.
  [[nodiscard]] static std::string openFilledBoxes(std::string_view folderPrefix, const Layout& layout);
  // The same with the given records instead (another data shape).
  [[nodiscard]] static std::string openBoxesWith(std::string_view folderPrefix,
                                                 const std::vector<std::shared_ptr<EventTable>>& events,
                                                 const std::vector<std::shared_ptr<ItemTable>>& items);
  // Opens the record boxes in `folder` (made when missing) and puts the records into them;
  // false when a box cannot be opened or written. The boxes stay open.
  [[nodiscard]] static bool openAndPut(const std::string& folder,
                                       const std::vector<std::shared_ptr<EventTable>>& events,
                                       const std::vector<std::shared_ptr<ItemTable>>& items);
  // Closes the record boxes and removes the folder.
  static void closeBoxes(const std::string& folder);
};

}  // namespace moravin
