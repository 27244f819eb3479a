/*
 * Works out how tall the rows of a month page are. A day's events and text lines become entries, a
 * cell's height is the sum of their measured heights plus fixed parts, and those natural heights
 * are then stretched to the page or replaced by an equal split.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_row_heights.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"

namespace moravin {

std::vector<ZIDeviviraRowHeights::Entry> ZIDeviviraRowHeights::cellEntries(std::vector<std::string> eventTexts,
                                                                           const std::string& content, bool showIndex,
                                                                           bool showEventIcon) {
  const std::vector<std::string> lines = ZIDeviviraTexts::splitLines(content);
  std::vector<Entry> entries;
  // An empty day still gets one entry, so its measured cell keeps room for a line.
  if (eventTexts.empty() && lines.empty()) {
    entries.push_back(Entry{"", 0, false, false});
    return entries;
  }
  entries.reserve(eventTexts.size() + lines.size());
  int index = 0;
  // The index runs on from events into lines, so two events and one line are numbered 0, 1, 2. The
  // icon flag goes to events only.
  for (std::string& text : eventTexts) entries.push_back(Entry{std::move(text), index++, showEventIcon, showIndex});
  for (const std::string& line : lines) entries.push_back(Entry{line, index++, false, showIndex});
  return entries;
}

double ZIDeviviraRowHeights::cellHeight(double calendarTextSize, double scale, const std::vector<Entry>& entries,
                                        const Measure& measure) {
  double sum = 0;
  for (const Entry& entry : entries) sum += measure(entry);
  // The measured sum is added unscaled, so `measure` must return heights that already include the
  // scale.
  return (calendarTextSize + 3) * 2 * scale + 6 * scale + sum + 1 * scale;
}

std::map<int, double> ZIDeviviraRowHeights::shareRows(const std::vector<double>& natural, double available) {
  std::map<int, double> heights;
  const int rowCount = static_cast<int>(natural.size());
  for (int r = 0; r < rowCount; ++r) heights[r] = natural[static_cast<std::size_t>(r)];
  const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
  // Also the answer for a NaN total or page height: nothing sensible to share.
  if (rowCount == 0 || !(total < available)) return heights;

  std::vector<int> order(static_cast<std::size_t>(rowCount));
  std::iota(order.begin(), order.end(), 0);
  // Tallest first matters: once one row joins the group, `remaining / count` stops changing and
  // each later row, being no taller, joins too.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return natural[a] > natural[b]; });

  double remaining = available;
  int count = rowCount;
  std::vector<int> group;
  for (int r : order) {
    // Natural heights 100, 20, 30 on a page of 241: 100 exceeds 241 / 3 and is kept, leaving 141
    // for two rows. Neither 30 nor 20 exceeds 70.5, so both join.
    if (natural[r] > remaining / count) {
      remaining -= natural[r];
      --count;
    } else {
      group.push_back(r);
    }
  }
  // The total is below the page height, so the smallest row always joins; kept for safety.
  if (group.empty()) return heights;
  const auto k = static_cast<double>(group.size());
  const double share = remaining / k;
  for (int r : group) heights[r] = share;
  // Continuing that example, the row of 30 gets 70.5 and the row of 20 gets 141 - ceil(70.5) = 70.
  // With a single row in the group the subtraction is zero and it takes all that remains.
  heights[group.back()] = remaining - std::ceil((k - 1) * share);
  return heights;
}

std::map<int, double> ZIDeviviraRowHeights::fixedRows(int rowCount, double available) {
  std::map<int, double> heights;
  if (rowCount <= 0) return heights;
  for (int r = 0; r < rowCount; ++r) heights[r] = available / rowCount;
  return heights;
}

}  // namespace moravin
