// A cheap guess of an agenda card's height at a width, without laying out its texts: the
// title and one text line are measured once, and each entry's lines are guessed from its
// length. The list places the cards it has not built yet by this guess (and its offset
// of today), and takes a card's own height once the card exists. UI thread.
#pragma once

#include <string_view>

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

 private:
  // Lines an entry of this text takes in the text column (at most maxLines_ when above 0).
  [[nodiscard]] int linesOf(std::string_view text, int prefixChars) const;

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
