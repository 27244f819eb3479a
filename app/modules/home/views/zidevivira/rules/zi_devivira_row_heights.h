// Row heights of a month-grid page: the natural height of a day cell from the heights of
// its entries, the share-out of the page height among rows that fit (automatic size), and
// the equal split (fixed size). Text measuring is handed in, so this stays free of any
// toolkit. Pure; any thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace moravin {

class ZIDeviviraRowHeights final {
 public:
  // One entry of a cell as it is measured: an event or an item line.
  struct Entry {
    std::string text;     // the stored line (markup included); "" for the blank line
    int index = 0;        // position in the cell, counted from 0 (events first)
    bool withIcon = false;
    bool showIndex = false;

    bool operator==(const Entry&) const = default;
  };
  // Height in px of one entry laid out in the cell (text plus its box).
  using Measure = std::function<double(const Entry&)>;

  ZIDeviviraRowHeights() = delete;

  // The entries of a day: its events (their stored text, "" when absent), then every line
  // of the day's text. A day with neither counts one blank line without a number.
  [[nodiscard]] static std::vector<Entry> cellEntries(std::vector<std::string> eventTexts, const std::string& content,
                                                      bool showIndex, bool showEventIcon);

  // Natural cell height: the caption band ((calendarTextSize + 3) x 2 + 6), the entries and
  // 1 of bottom room, the fixed parts multiplied by `scale`.
  [[nodiscard]] static double cellHeight(double calendarTextSize, double scale, const std::vector<Entry>& entries,
                                         const Measure& measure);

  // Automatic size: rows keep their natural height when together they fill `available` or
  // more (the table then scrolls). Otherwise rows taller than an even share keep theirs and
  // the others split what is left; the last of them takes the rounding remainder, so the
  // rows add up to at most `available`. Every index 0 .. size-1 is set.
  [[nodiscard]] static std::map<int, double> shareRows(const std::vector<double>& natural, double available);

  // Fixed size: `available` split evenly over `rowCount` rows; no rows for a count <= 0.
  [[nodiscard]] static std::map<int, double> fixedRows(int rowCount, double available);
};

}  // namespace moravin
