// A cheap guess of an agenda card's height at a width, without laying out its texts: the
// title and one text line are measured once, and each entry's lines are guessed from its
// length. The list places the cards it has not built yet by this guess (and its offset
// of today), and takes a card's own height once the card exists. UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"

namespace moravin {

class ZIDeviviraListEstimate final {
 public:
  ZIDeviviraListEstimate(const GridSettings& settings, double width);

  // The card's height with its margins, rounded up to whole pixels as the card requests.
  [[nodiscard]] double heightOf(const std::vector<std::string>& lines,
                                const std::vector<std::shared_ptr<EventTable>>& events, bool today) const;
  [[nodiscard]] double width() const { return width_; }
  // Whether this guess gives every entry the height `other` gives it.
  [[nodiscard]] bool sameAs(const ZIDeviviraListEstimate& other) const;
  // Takes over what `older` (sameAs this) counted of the events' texts, except for the
  // events that nothing but it holds any more (replaced or deleted since).
  void keepCountsOf(ZIDeviviraListEstimate& older);

 private:
  // Lines an entry of this text takes in the text column (at most maxLines_ when above 0).
  [[nodiscard]] int linesOf(std::string_view text, int prefixChars) const;
  // linesOf the event's text, read once per event and prefix: the same events show on
  // date after date (every open daily rule on every card), and the guess runs for every
  // date above today.
  [[nodiscard]] int eventLines(const std::shared_ptr<EventTable>& event, int prefixChars) const;

  struct EventKey {
    const EventTable* event;
    int prefixChars;
    bool operator==(const EventKey&) const = default;
  };
  struct EventKeyHash {
    std::size_t operator()(const EventKey& key) const {
      return std::hash<const void*>()(key.event) ^ (static_cast<std::size_t>(key.prefixChars) << 1);
    }
  };
  struct Counted {
    std::shared_ptr<const EventTable> event;  // held: no other record takes its address meanwhile
    int lines = 0;
  };
  mutable std::unordered_map<EventKey, Counted, EventKeyHash> eventLines_;

  GridSettings settings_;
  double width_;
  double titleRow_ = 0;       // the title row of a card that is not today's
  double todayTitleRow_ = 0;  // the same with the word for today beside the date
  double line_ = 0;           // one text line
  double iconLine_ = 0;       // one text line with the event icon's slot
  double narrow_ = 0;         // the advance of a Latin letter or digit
  double wide_ = 0;           // the advance of a CJK character
  double textWidth_ = 0;      // the text column
  int maxLines_ = 0;          // 0: unlimited
};

}  // namespace moravin
