// The texts and text rules of the grid cell and the day list that need no toolkit: the
// lines of a day's text, entry numbers, the event icon, the day list's title and its
// festival part, how far a title shrinks, how many lines an entry may take. Pure; any
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravin {

class ZIDeviviraTexts final {
 public:
  // The image of an event: its key and whether it is the vector picture.
  struct Icon {
    std::string_view key;
    bool svg = true;
    bool operator==(const Icon&) const = default;
  };
  static constexpr double kMinTitleFontSize = 8;
  // Entries of a cell or card without full display take at most this many lines.
  static constexpr int kMaxEntryLines = 2;

  ZIDeviviraTexts() = delete;

  // Every line of a day's text in stored order, split at each "\n" and each "\r": empty
  // lines count, and a text ending in a line end has a last empty line. None for "".
  [[nodiscard]] static std::vector<std::string> splitLines(std::string_view content);

  // "3." for the entry at index 2.
  [[nodiscard]] static std::string indexPrefix(int index);

  // Reminder (2) a bell, countdown (3) an hourglass; other events a subscription picture
  // when they come from a subscribed calendar, else the repeat picture.
  [[nodiscard]] static Icon eventIcon(int eventType, bool subscribed);

  // The festival part of the day list's title: the solar and the lunar festival joined by
  // "/", either alone when the other has no text.
  [[nodiscard]] static std::string joinFestival(const std::string& solar, const std::string& lunar);

  // date + two spaces + weekday (+ two spaces + lunar date when known) + two spaces +
  // festival part (the last two spaces stay even when that part is empty).
  [[nodiscard]] static std::string listTitle(const std::string& date, const std::string& weekday,
                                             const std::optional<std::string>& lunar, const std::string& festival);

  // The largest font size from `start` down to 8 in steps of 1 whose `width` fits in
  // `available`; 8 (to be cut with an ellipsis) when none fits. Bounded by the steps.
  struct Fit {
    double fontSize = 0;
    bool ellipsize = false;
    bool operator==(const Fit&) const = default;
  };
  [[nodiscard]] static Fit fitTitle(double start, double available, const std::function<double(double)>& width);

  // Lines an entry may take: unlimited (0) with full display; otherwise 2, or 1 without
  // wrapping in the grid cell of an English interface.
  [[nodiscard]] static int entryMaxLines(bool fullDisplay, bool englishCell);

  // Language number for the engine's festival look-ups: chs 1, kor 2, usa 3, cht 4, any
  // other code chs.
  [[nodiscard]] static int engineLanguage(std::string_view languageCode);
};

}  // namespace moravin
