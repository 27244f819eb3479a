/*
 * Estimates card heights by arithmetic on a few text sizes that the constructor measures with
 * GridTextLayout. heightOf adds up the title row, divider, margins and entries, linesOf turns a
 * text into a line count by summing character advances, and eventLines remembers that count for
 * events. The remembered counts depend on the measured sizes and the column width, so keepCountsOf
 * may move them only between estimates for which sameAs holds. The paddings repeat those in
 * ZIDeviviraListItem::layOut, and the two have to change together.
 */
#include "modules/home/views/zidevivira/zi_devivira_list_estimate.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"
#include "res/language/language_service.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

double heightOfRuns(const std::vector<GridTextLayout::Run>& runs, const TextStyle& style, GridTextLayout::Icon icon) {
  return GridTextLayout(GridTextLayout::sharedContext(), runs, style, GridTextLayout::Box{}, icon).height();
}

double widthOfText(const std::string& text, const TextStyle& style) {
  return GridTextLayout(GridTextLayout::sharedContext(), {{text, Color(0xFF000000)}}, style, GridTextLayout::Box{})
      .width();
}

}  // namespace

ZIDeviviraListEstimate::ZIDeviviraListEstimate(const GridSettings& settings, double width)
    : settings_(settings), width_(width) {
  // The same measures as the card's own layout: 20 of margin on each side of the card, 15
  // of room around the title, 5 + 10 beside the texts.
  const GridSettings& s = settings_;
  const double sc = s.scale;
  const double cts = s.calendarTextSize;
  const TextStyle titleStyle = GridTextLayout::namedStyle("textImportantNormal_Powerful16", cts * s.textScale);
  const double title = heightOfRuns({{" ", s.calendarTextColor}}, titleStyle, {});
  const TextStyle todayStyle = GridTextLayout::namedStyle("textBody16", cts * s.textScale);
  const double today =
      std::max(heightOfRuns({{LanguageService::tr("today"), s.palette.primary}}, todayStyle, {}), cts * s.textScale + 2 * sc);
  // The 30 is the 15 above and the 15 below the title, as in the card's titleRowHeight.
  titleRow_ = title + 30 * sc;
  todayTitleRow_ = std::max(title, today) + 30 * sc;

  const TextStyle cellStyle = GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale);
  const double iconSide = s.cellTextSize * s.textScale;
  const GridTextLayout::Icon icon{iconSide + 2 * sc, iconSide};
  line_ = heightOfRuns({{" ", s.cellTextColor}}, cellStyle, icon);
  iconLine_ = heightOfRuns({GridTextLayout::Run{.iconSlot = true}, {" ", s.cellTextColor}}, cellStyle, icon);
  // The average advance over the 36 letters and digits of the sample.
  narrow_ = widthOfText("abcdefghijklmnopqrstuvwxyz0123456789", cellStyle) / 36;
  wide_ = widthOfText("占", cellStyle);
  // Kept at 1 or more because linesOf divides by it. At scale 1 a width of 480 leaves 410.
  textWidth_ = std::max(1.0, width - 40 * sc - 30 * sc);
  maxLines_ = s.cellFullDisplay ? 0 : ZIDeviviraTexts::kMaxEntryLines;
}

// width_ is not compared, since textWidth_ carries its effect on line counts. The index and icon
// flags count because they change the prefix length and the first line's height.
bool ZIDeviviraListEstimate::sameAs(const ZIDeviviraListEstimate& other) const {
  const GridSettings& a = settings_;
  const GridSettings& b = other.settings_;
  return a.scale == b.scale && a.cellShowIndex == b.cellShowIndex && a.showEventIcon == b.showEventIcon &&
         titleRow_ == other.titleRow_ && todayTitleRow_ == other.todayTitleRow_ && line_ == other.line_ &&
         iconLine_ == other.iconLine_ && narrow_ == other.narrow_ && wide_ == other.wide_ &&
         textWidth_ == other.textWidth_ && maxLines_ == other.maxLines_;
}

int ZIDeviviraListEstimate::linesOf(std::string_view text, int prefixChars) const {
  // By bytes, as this runs for every entry above today: an ASCII byte is a narrow
  // character, a lead byte of three or four a wide one; continuation bytes count nothing.
  int lines = 0;
  double run = prefixChars * narrow_;
  const auto endParagraph = [&] {
    // An empty paragraph still takes one line. With a column of 200 and an advance of 6, 40 narrow
    // characters make 240, which is 1.2 columns and so two lines.
    lines += std::max(1, static_cast<int>(std::ceil(run / textWidth_)));
    run = 0;
  };
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\n') {
      endParagraph();
    } else if (byte < 0x80 || (byte >= 0xC0 && byte < 0xE0)) {
      run += narrow_;
    } else if (byte >= 0xE0) {
      run += wide_;
    }
  }
  endParagraph();
  return maxLines_ > 0 ? std::min(lines, maxLines_) : lines;
}

// Any counts this object already had are replaced. A use count of one means the map entry is the
// event's sole owner, so dropping the entry frees the event.
void ZIDeviviraListEstimate::keepCountsOf(ZIDeviviraListEstimate& older) {
  eventLines_ = std::move(older.eventLines_);
  older.eventLines_.clear();
  std::erase_if(eventLines_, [](const auto& entry) { return entry.second.event.use_count() == 1; });
}

int ZIDeviviraListEstimate::eventLines(const std::shared_ptr<EventTable>& event, int prefixChars) const {
  // The count is made on the first request only, so a text changed inside the same EventTable
  // would keep its old count. A missing text counts as one line.
  const auto [it, added] = eventLines_.try_emplace(EventKey{event.get(), prefixChars});
  if (added) {
    const std::string_view content = event->ev_content ? std::string_view(*event->ev_content) : std::string_view();
    it->second = Counted{event, linesOf(StringUtil::trim(content), prefixChars)};
  }
  return it->second.lines;
}

double ZIDeviviraListEstimate::heightOf(const std::vector<std::string>& lines,
                                        const std::vector<std::shared_ptr<EventTable>>& events, bool today) const {
  const GridSettings& s = settings_;
  const double sc = s.scale;
  // 0.5 is the divider and 20 the margins of 10 above and below the card.
  double height = (today ? todayTitleRow_ : titleRow_) + 0.5 + 20 * sc;
  int index = 0;
  double list = 0;
  // Reads index at the time of the call, so a longer number such as a two-digit one widens the
  // prefix of its own entry.
  const auto prefix = [&] {
    return s.cellShowIndex ? static_cast<int>(ZIDeviviraTexts::indexPrefix(index).size()) : 0;
  };
  // The texts with their markup: a guess needs no parse, and the card corrects it.
  // Read in place: a busy date holds hundreds of events, and the guess runs for every date
  // above today.
  for (const std::shared_ptr<EventTable>& event : events) {
    if (!event) continue;
    // The icon slot is counted as two narrow characters.
    const int count = eventLines(event, prefix() + (s.showEventIcon ? 2 : 0));
    // Only the first line holds the icon, so the further lines use the plain height. The 6 is the
    // card's spacing around an entry.
    list += (s.showEventIcon ? iconLine_ : line_) + (count - 1) * line_ + 6 * sc;
    ++index;
  }
  for (const std::string& text : lines) {
    list += linesOf(text, prefix()) * line_ + 6 * sc;
    ++index;
  }
  // At scale 1, a title row of 50 and two one-line entries of 18 give 50 + 0.5 + 20 + 2 * 24 + 20
  // = 138.5, returned as 139. A card without entries gets no list padding.
  if (index > 0) height += list + 20 * sc;
  return std::ceil(height);
}

}  // namespace moravin
