// One day of the month grid, drawn with Cairo inside the box its page gives it: the day
// number with today's badge, the second line (lunar day, week number, solar term or
// festivals), the rest-day or working-day badge, then the day's events and the lines of
// its text. Built from plain values (the page converts its model; each event when its
// entry is first drawn), immutable except for the text layouts it keeps for the last
// width it was drawn at, which it takes from its table's shared layouts when it is given
// them. UI thread.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_row_heights.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"

namespace moravin {

class ZIDeviviraCell final {
 public:
  struct Event {
    std::string content;     // the stored line (markup), "" when absent
    int type = 1;            // 1 normal, 2 reminder, 3 countdown
    bool subscribed = false;  // from a subscribed calendar
    bool completed = false;  // completed on this cell's date
  };
  // The day's events, each read when its entry is first drawn: a busy day holds hundreds,
  // of which its cell shows a few dozen.
  struct Events {
    std::size_t count = 0;
    std::function<Event(std::size_t)> at;  // for 0 <= i < count

    // A list at hand.
    [[nodiscard]] static Events of(std::vector<Event> events);
  };
  struct Input {
    std::string dateKey;     // "yyyy-MM-dd"; "" or "0000-00-00": nothing to show
    int cellType = 0;        // ECellType number
    std::string caption;
    std::string lunarText;
    int alternateType = 1;   // EAlternateType number
    int holidayType = 0;     // 1 rest day, 2 adjusted working day
    std::string bgColor;     // stored blue-green-red hex, "" for none
    std::string content;     // the day's lines (markup)
    Events events;
    bool isCurrentMonth = true;
    std::string languageCode;  // only "usa" changes anything
  };

  ZIDeviviraCell(Input input, const GridSettings& settings);
  ZIDeviviraCell(const ZIDeviviraCell&) = delete;
  ZIDeviviraCell& operator=(const ZIDeviviraCell&) = delete;

  [[nodiscard]] const std::string& dateKey() const { return input_.dateKey; }
  [[nodiscard]] int cellType() const { return input_.cellType; }
  // Nothing drawn and taps ignored: a neighbouring month's day while the month interval is
  // hidden, or a cell without a date.
  [[nodiscard]] bool blank() const { return blank_; }

  // Takes its layouts from `layouts` (the table's, which outlives the cell) from the next
  // lay-out on; null: the cell makes its own.
  void shareLayouts(GridTextLayoutCache* layouts) { layouts_ = layouts; }

  // The day number as laid out at a cell width: its text's width, the side of the badge
  // it is centred on, and whether it had to be shortened.
  struct CaptionMetrics {
    double textWidth = 0;
    double badgeSide = 0;
    bool shortened = false;
  };
  [[nodiscard]] CaptionMetrics captionMetrics(double width);

  // Draws the cell with its top-left corner at the origin of `cr`, clipped to its box.
  void draw(cairo_t* cr, double width, double height);

  // Heights of the cell's own entries as drawn in a cell `width` wide, each with its box
  // (6 scaled), in entry order; the row measurement takes these with full display on, so
  // the layouts it makes are the ones drawn. Empty for a cell without entries.
  [[nodiscard]] std::vector<double> entryHeights(double width);
  // Whether entry `i` (in entry order) is shortened with "…" in a cell `width` wide.
  [[nodiscard]] bool entryShortened(std::size_t i, double width);

  // What a cell `width` x `height` shows of its entries: the first `entries` whole, and
  // when `hidden` more do not fit, whether the mark saying how many ("+n") is drawn in the
  // place of the last ones (not in a cell too low for even one line).
  struct Shown {
    std::size_t entries = 0;
    std::size_t hidden = 0;
    bool mark = false;
  };
  [[nodiscard]] Shown shownEntries(double width, double height);

  // Height of one entry as the row measurement counts it: the entry laid out in the text
  // width of a cell `cellWidth` wide, plus its box (6 scaled). Without full display every
  // entry is one line of a space, so the measure does not depend on the text's length.
  [[nodiscard]] static double measureEntry(const ZIDeviviraRowHeights::Entry& entry, double cellWidth,
                                           const GridSettings& settings);
  // Width the entries' text is laid out in: the cell less the list's sides (2 + 2) and
  // the entry's padding (1 + 1), scaled.
  [[nodiscard]] static double entryTextWidth(double cellWidth, double scale);

 private:
  struct EntryView {
    std::vector<GridTextLayout::Run> runs;
    Color textColor;                     // the entry's colour: icon tint and backing
    std::optional<ZIDeviviraTexts::Icon> icon;
  };
  struct Laid {
    double width = -1;
    std::shared_ptr<const GridTextLayout> caption;
    std::shared_ptr<const GridTextLayout> secondLine;
    std::vector<std::shared_ptr<const GridTextLayout>> entries;
    double markHeight = -1;  // the hidden entries' mark with its box, once measured
  };

  void buildEntries();
  // Entry i (events first, then the day's lines), made on first use.
  const EntryView& entryView(std::size_t i);
  [[nodiscard]] std::shared_ptr<const GridTextLayout> makeLayout(const std::vector<GridTextLayout::Run>& runs,
                                                                 const TextStyle& style, const GridTextLayout::Box& box,
                                                                 GridTextLayout::Icon icon = {}) const;
  void layOut(double width);
  // The layout of entry i at the laid-out width, made on first use.
  const GridTextLayout& entryLayout(std::size_t i);
  void drawCaptionRow(cairo_t* cr, double width);
  void drawEntries(cairo_t* cr, double width, double height);
  [[nodiscard]] double markBoxHeight();
  // Whether entries from `from` on all fit whole, the first starting at y.
  [[nodiscard]] bool entriesFit(std::size_t from, double y, double cellBottom);
  // Whether entry i, its box at `top`, is shown: it fits whole and leaves room for the
  // mark below it, or every entry after it fits too.
  [[nodiscard]] bool fitsWithRest(std::size_t i, double top, double cellBottom);

  Input input_;
  GridSettings settings_;
  bool blank_ = false;
  std::optional<Color> dayColor_;
  Color cellText_;
  std::vector<std::string> lines_;
  std::vector<std::optional<EntryView>> entries_;
  GridTextLayoutCache* layouts_ = nullptr;
  Laid laid_;
};

}  // namespace moravin
