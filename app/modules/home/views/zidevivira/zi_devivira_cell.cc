#include "modules/home/views/zidevivira/zi_devivira_cell.h"

#include <algorithm>
#include <cmath>

#include "components/picker/model/color_utils.h"
#include "modules/home/views/zidevivira/grid_backings.h"
#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"
#include "res/theme/theme_state.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr Color kWhite{0xFFFFFFFF};

GridTextLayout::Run spanRun(const TextSpan& span, Color fallback, std::string text) {
  GridTextLayout::Run run;
  run.text = std::move(text);
  run.color = span.style.color ? Color(*span.style.color) : fallback;
  run.lineThrough = span.style.decoration == TextDecoration::lineThrough;
  if (span.style.decorationColor) run.decorationColor = Color(*span.style.decorationColor);
  return run;
}

double iconSide(const GridSettings& s) { return s.cellTextSize * s.textScale; }

// The inline icon's slot: the icon and 0.5 scaled on either side.
GridTextLayout::Icon iconSlot(const GridSettings& s) { return {iconSide(s) + 1 * s.scale, iconSide(s)}; }

}  // namespace

ZIDeviviraCell::Events ZIDeviviraCell::Events::of(std::vector<Event> events) {
  const std::size_t count = events.size();
  return Events{count, [list = std::make_shared<const std::vector<Event>>(std::move(events))](std::size_t i) {
                  return (*list)[i];
                }};
}

ZIDeviviraCell::ZIDeviviraCell(Input input, const GridSettings& settings)
    : input_(std::move(input)), settings_(settings) {
  const bool noDate = input_.dateKey.empty() || input_.dateKey == "0000-00-00";
  blank_ = noDate || (settings_.hideMonthInterval && !input_.isCurrentMonth);
  if (blank_) return;
  if (!input_.bgColor.empty()) dayColor_ = ZQColors::string2BgColor(input_.bgColor);
  buildEntries();
}

double ZIDeviviraCell::entryTextWidth(double cellWidth, double scale) { return std::max(0.0, cellWidth - 6 * scale); }

void ZIDeviviraCell::buildEntries() {
  // Only the entries a draw reaches are made (a busy day holds far more than its cell
  // shows); here just their number and the colour they share.
  const GridSettings& s = settings_;
  cellText_ = dayColor_ ? readableOn(s.cellTextColor, ZIDeviviraColors::entryGround(s.palette, *dayColor_))
                        : s.cellTextColor;
  lines_ = ZIDeviviraTexts::splitLines(input_.content);
  entries_.resize(input_.events.count + lines_.size());
}

const ZIDeviviraCell::EntryView& ZIDeviviraCell::entryView(std::size_t i) {
  std::optional<EntryView>& slot = entries_[i];
  if (slot) return *slot;
  const GridSettings& s = settings_;
  // On a coloured day the plain text takes a colour that reads on it.
  const Color cellText = cellText_;
  const int index = static_cast<int>(i);
  EntryView view;
  if (i < input_.events.count) {
    const Event event = input_.events.at(i);
    MarkDown line;
    line.parse(StringUtil::trim(event.content));
    const std::optional<Color> markupColor = line.color ? std::optional<Color>(Color(*line.color)) : std::nullopt;
    const ZIDeviviraColors::EntryStyle style =
        ZIDeviviraColors::eventStyle(s.palette, event.completed, markupColor, cellText);
    const auto run = [&](std::string text) {
      return GridTextLayout::Run{std::move(text), style.color, style.lineThrough, style.decorationColor, false};
    };
    view.textColor = style.color;
    if (s.cellShowIndex) view.runs.push_back(run(ZIDeviviraTexts::indexPrefix(index)));
    if (s.showEventIcon) {
      view.runs.push_back(GridTextLayout::Run{.iconSlot = true});
      view.icon = ZIDeviviraTexts::eventIcon(event.type, event.subscribed);
    }
    view.runs.push_back(run(line.text));
  } else {
    const TextSpanStyle base{.color = cellText.value()};
    const TextSpan span = MarkDown::buildSingleLine(lines_[i - input_.events.count], base);
    view.textColor = span.style.color ? Color(*span.style.color) : cellText;
    if (s.cellShowIndex) view.runs.push_back(spanRun(span, cellText, ZIDeviviraTexts::indexPrefix(index)));
    view.runs.push_back(spanRun(span, cellText, span.text));
  }
  slot = std::move(view);
  return *slot;
}

double ZIDeviviraCell::measureEntry(const ZIDeviviraRowHeights::Entry& entry, double cellWidth,
                                    const GridSettings& s) {
  const Color any{0xFF000000};  // colours do not change a measure
  std::vector<GridTextLayout::Run> runs;
  if (entry.showIndex) runs.push_back({ZIDeviviraTexts::indexPrefix(entry.index), any});
  if (entry.withIcon) runs.push_back(GridTextLayout::Run{.iconSlot = true});
  if (s.cellFullDisplay) {
    const TextSpan span = MarkDown::buildSingleLine(entry.text, TextSpanStyle{});
    runs.push_back({span.text, any});
  } else {
    runs.push_back({" ", any});
  }
  const GridTextLayout layout(GridTextLayout::sharedContext(), runs,
                              GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale),
                              {.width = entryTextWidth(cellWidth, s.scale)}, iconSlot(s));
  return layout.height() + 6 * s.scale;
}

std::shared_ptr<const GridTextLayout> ZIDeviviraCell::makeLayout(const std::vector<GridTextLayout::Run>& runs,
                                                                 const TextStyle& style, const GridTextLayout::Box& box,
                                                                 GridTextLayout::Icon icon) const {
  if (layouts_) return layouts_->get(runs, style, box, icon);
  return std::make_shared<const GridTextLayout>(GridTextLayout::sharedContext(), runs, style, box, icon);
}

void ZIDeviviraCell::layOut(double width) {
  if (laid_.width == width) return;
  const GridSettings& s = settings_;
  const double sc = s.scale;
  const double cts = s.calendarTextSize;
  const double side = 1.5 * (cts + 3) * sc;
  laid_ = Laid{};
  laid_.width = width;

  const ZIDeviviraColors::Caption colors =
      ZIDeviviraColors::caption(s.palette, s.calendarTextColor, input_.cellType, input_.alternateType,
                                input_.isCurrentMonth);
  // The named styles are already medium (500), so "bold day numbers" at 500 would look
  // the same as without it; bold is drawn at 700 so that the setting shows. The number
  // keeps its natural width, centred on the badge: a day number is never cut.
  laid_.caption =
      makeLayout(std::vector<GridTextLayout::Run>{{input_.caption, colors.caption}},
                 GridTextLayout::namedStyle("textNormalMid_Powerful14", cts * s.textScale, s.calendarTextBold ? 700 : 0),
                 GridTextLayout::Box{.maxLines = 1});

  TextStyle second = GridTextLayout::namedStyle("textNormalMid_Powerful14", (cts - 2) * s.textScale, 400);
  second.height = 1.0;
  const double badge = (s.showHoliday && (input_.holidayType == 1 || input_.holidayType == 2)) ? 5 * sc + 18 * sc : 0;
  const double secondWidth = std::max(0.0, width - (side + 6 * sc) - badge);
  laid_.secondLine = makeLayout(std::vector<GridTextLayout::Run>{{input_.lunarText, colors.secondLine}}, second,
                                GridTextLayout::Box{.width = secondWidth, .maxLines = 1, .ellipsize = true});

  laid_.entries.resize(entries_.size());
}

const GridTextLayout& ZIDeviviraCell::entryLayout(std::size_t i) {
  std::shared_ptr<const GridTextLayout>& slot = laid_.entries[i];
  if (!slot) {
    const GridSettings& s = settings_;
    const bool usa = input_.languageCode == "usa";
    // A limited entry ends its last line in "…", as the festival names do, instead of
    // being cut mid-letter at the cell's edge.
    const int maxLines = ZIDeviviraTexts::entryMaxLines(s.cellFullDisplay, usa);
    const GridTextLayout::Box box{.width = entryTextWidth(laid_.width, s.scale),
                                  .wrap = true,
                                  .maxLines = maxLines,
                                  .ellipsize = maxLines > 0};
    slot = makeLayout(entryView(i).runs, GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale), box, iconSlot(s));
  }
  return *slot;
}

bool ZIDeviviraCell::entryShortened(std::size_t i, double width) {
  if (blank_ || i >= entries_.size()) return false;
  layOut(width);
  return entryLayout(i).ellipsized();
}

ZIDeviviraCell::CaptionMetrics ZIDeviviraCell::captionMetrics(double width) {
  layOut(width);
  const double side = 1.5 * (settings_.calendarTextSize + 3) * settings_.scale;
  return CaptionMetrics{laid_.caption->width(), side, laid_.caption->ellipsized()};
}

std::vector<double> ZIDeviviraCell::entryHeights(double width) {
  std::vector<double> heights;
  if (blank_ || entries_.empty()) return heights;
  layOut(width);
  heights.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) heights.push_back(entryLayout(i).height() + 6 * settings_.scale);
  return heights;
}

void ZIDeviviraCell::draw(cairo_t* cr, double width, double height) {
  if (blank_ || width <= 0 || height <= 0) return;
  layOut(width);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  if (auto bg = ZIDeviviraColors::cellBackground(dayColor_)) {
    GridShapes::roundedRect(cr, 0, 0, width, height, settings_.showTableBorder ? 0 : 5);
    GridShapes::setColor(cr, *bg);
    cairo_fill(cr);
  }
  drawCaptionRow(cr, width);
  drawEntries(cr, width, height);
  cairo_restore(cr);
}

void ZIDeviviraCell::drawCaptionRow(cairo_t* cr, double width) {
  const GridSettings& s = settings_;
  const double sc = s.scale;
  const double cts = s.calendarTextSize;
  const double side = 1.5 * (cts + 3) * sc;
  const double rowHeight = side + 6 * sc;
  const ZIDeviviraColors::Caption colors =
      ZIDeviviraColors::caption(s.palette, s.calendarTextColor, input_.cellType, input_.alternateType,
                                input_.isCurrentMonth);
  const double boxX = 3 * sc;
  const double boxY = 3 * sc;
  if (colors.todayBadge) {
    GridShapes::roundedRect(cr, boxX, boxY, side, side, (cts + 3) * sc);
    GridShapes::setColor(cr, s.palette.primary);
    cairo_fill(cr);
  }
  const GridTextLayout& caption = *laid_.caption;
  caption.draw(cr, boxX + (side - caption.width()) / 2, boxY + (side - caption.height()) / 2);

  const GridTextLayout& second = *laid_.secondLine;
  const double secondX = side + 6 * sc;
  const double secondBox = 4 * sc + (cts - 2);
  const double secondY = (rowHeight - secondBox) / 2 + (secondBox - second.height()) / 2;
  second.draw(cr, secondX, secondY);

  if (!s.showHoliday || (input_.holidayType != 1 && input_.holidayType != 2)) return;
  const int badgeHeight = static_cast<int>(std::lround(18 * sc));
  const auto picture = GridIcons::get(input_.holidayType == 1 ? "calendarXiu" : "calendarBan", true,
                                      badgeHeight * 4, badgeHeight, std::nullopt, s.palette.dark);
  if (!picture) return;
  const double x = std::round(secondX + second.width() + 5 * sc);
  if (x + picture->get_width() > width) return;  // no room beside the second line
  GridIcons::paint(cr, picture, x, std::round((rowHeight - picture->get_height()) / 2),
                   ZIDeviviraColors::holidayOpacity(input_.isCurrentMonth));
}

double ZIDeviviraCell::markBoxHeight() {
  if (laid_.markHeight < 0) {
    const GridSettings& s = settings_;
    laid_.markHeight = makeLayout(std::vector<GridTextLayout::Run>{{"+9", cellText_}},
                                  GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale),
                                  GridTextLayout::Box{.maxLines = 1})
                           ->height() +
                       4 * s.scale;
  }
  return laid_.markHeight;
}

bool ZIDeviviraCell::entriesFit(std::size_t from, double y, double cellBottom) {
  const double sc = settings_.scale;
  for (std::size_t i = from; i < entries_.size(); ++i) {
    y += 1 * sc;
    const double boxHeight = entryLayout(i).height() + 4 * sc;
    if (y + boxHeight > cellBottom + 0.5) return false;
    y += boxHeight + 1 * sc;
  }
  return true;
}

ZIDeviviraCell::Shown ZIDeviviraCell::shownEntries(double width, double height) {
  Shown shown;
  if (blank_ || width <= 0 || height <= 0) return shown;
  layOut(width);
  const double sc = settings_.scale;
  double y = (settings_.calendarTextSize + 1.5) * 2 * sc;
  const double cellBottom = height - 2 * sc;
  std::size_t i = 0;
  for (; i < entries_.size(); ++i) {
    if (!fitsWithRest(i, y + 1 * sc, cellBottom)) break;
    y += 1 * sc + entryLayout(i).height() + 4 * sc + 1 * sc;
  }
  shown.entries = i;
  shown.hidden = entries_.size() - i;
  shown.mark = shown.hidden > 0 && y + 1 * sc + markBoxHeight() <= cellBottom + 0.5;
  return shown;
}

bool ZIDeviviraCell::fitsWithRest(std::size_t i, double top, double cellBottom) {
  const double sc = settings_.scale;
  const double boxHeight = entryLayout(i).height() + 4 * sc;
  const double end = top + boxHeight;
  if (end > cellBottom + 0.5) return false;
  // Near the bottom an entry gives its room to the mark of the hidden ones, when any
  // after it do not fit. The mark is one line, never taller than an entry: away from the
  // bottom it is not laid out at all.
  if (end + 1 * sc + boxHeight <= cellBottom + 0.5 || end + 1 * sc + markBoxHeight() <= cellBottom + 0.5) return true;
  return entriesFit(i + 1, end + 1 * sc, cellBottom);
}

void ZIDeviviraCell::drawEntries(cairo_t* cr, double width, double height) {
  const GridSettings& s = settings_;
  const double sc = s.scale;
  double y = (s.calendarTextSize + 1.5) * 2 * sc;
  const double left = 2 * sc;
  const double boxWidth = std::max(0.0, width - 4 * sc);
  // A busy day's row can be far taller than the view: entries below the painted area are
  // never laid out, those above it only measured. The clip is in this cell's coordinates.
  double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  cairo_clip_extents(cr, &clipX1, &clipY1, &clipX2, &clipY2);
  const double cellBottom = height - 2 * sc;
  const double bottom = std::min(cellBottom, clipY2);
  std::size_t i = 0;
  for (; i < entries_.size() && y < bottom; ++i) {
    y += 1 * sc;
    // Only whole entries: one that does not fit above the cell's bottom would show its
    // lines cut in half. The ones after it do not fit either, and the mark that says how
    // many are hidden takes the place of the last ones.
    if (!fitsWithRest(i, y, cellBottom)) break;
    const GridTextLayout& text = entryLayout(i);
    const double boxHeight = text.height() + 4 * sc;
    if (y + boxHeight < clipY1) {
      y += boxHeight + 1 * sc;
      continue;
    }
    const EntryView& entry = entryView(i);
    // The backing on whole pixels with the quick rasteriser: crisp edges, and these many
    // small rounded fills are a good part of a page's drawing time.
    GridBackings::fill(cr, static_cast<int>(std::lround(left)), static_cast<int>(std::lround(y)),
                       static_cast<int>(std::lround(boxWidth)), static_cast<int>(std::lround(boxHeight)), 3 * sc,
                       ZIDeviviraColors::entryBacking(dayColor_.has_value(), entry.textColor));
    const double textX = left + 1 * sc;
    const double textY = y + 2 * sc;
    text.draw(cr, textX, textY);
    if (entry.icon) {
      if (auto slot = text.iconRect()) {
        const int px = static_cast<int>(std::lround(iconSide(s)));
        const auto picture = GridIcons::get(entry.icon->key, entry.icon->svg, px, px, entry.textColor, s.palette.dark);
        GridIcons::paint(cr, picture, std::round(textX + slot->x + 0.5 * sc), std::round(textY + slot->y));
      }
    }
    y += boxHeight + 1 * sc;
  }
  // Stopped short of the last entry, with the cell's bottom painted: "+n", the number left
  // out, in a backing as wide as its text.
  if (i >= entries_.size() || y >= bottom || y + markBoxHeight() > cellBottom + 0.5) return;
  const std::string count = "+" + std::to_string(entries_.size() - i);
  const auto mark = makeLayout(std::vector<GridTextLayout::Run>{{count, cellText_}},
                               GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale),
                               GridTextLayout::Box{.maxLines = 1});
  GridBackings::fill(cr, static_cast<int>(std::lround(left)), static_cast<int>(std::lround(y)),
                     static_cast<int>(std::lround(mark->width() + 6 * sc)), static_cast<int>(std::lround(markBoxHeight())),
                     3 * sc, ZIDeviviraColors::entryBacking(dayColor_.has_value(), cellText_));
  mark->draw(cr, left + 3 * sc, y + 2 * sc);
}

}  // namespace moravin
