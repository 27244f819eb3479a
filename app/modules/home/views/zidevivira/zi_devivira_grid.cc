/*
 * Keeps the day cells in one flat vector, row by row, and derives from a table width the boxes
 * that both drawing and hit testing use. The order matters: cells go in first, then row heights
 * are set by layOutRows or handed in through setRowHeights, and only then can draw and hit find
 * anything. No width is stored, so callers pass the same one to the lay-out, draw and hit, or the
 * boxes no longer match the measured rows. The weekday band is static and touches none of this
 * state.
 */
#include "modules/home/views/zidevivira/zi_devivira_grid.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"
#include "res/theme/theme_state.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {
// Table lines are half a pixel wide whatever the scale.
constexpr double kLineWidth = 0.5;
}  // namespace

// Members initialise in declaration order, so slots_ is sized from the clamped counts: asking for
// -1 rows gives 0 rows and no slots instead of a huge size. Without a cache from the caller a new
// one is made, so the cells have one to share.
ZIDeviviraGrid::ZIDeviviraGrid(int rows, int columns, GridSettings settings,
                               std::shared_ptr<GridTextLayoutCache> layouts)
    : rows_(std::clamp(rows, 0, kMaxRows)),
      columns_(std::clamp(columns, 0, kMaxColumns)),
      settings_(std::move(settings)),
      layouts_(layouts ? std::move(layouts) : std::make_shared<GridTextLayoutCache>()),
      slots_(static_cast<std::size_t>(rows_ * columns_)) {}

// A position outside the table drops the cell, which dies with the argument. Filling a taken
// position destroys the previous cell, so a pointer got from cell() must not be kept across this
// call. Row heights stay as they were until the rows are laid out again.
void ZIDeviviraGrid::setCell(int row, int column, std::unique_ptr<ZIDeviviraCell> cell,
                             std::vector<ZIDeviviraRowHeights::Entry> entries) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  if (cell) cell->shareLayouts(layouts_.get());
  slots_[static_cast<std::size_t>(row * columns_ + column)] = Slot{std::move(cell), std::move(entries)};
}

ZIDeviviraCell* ZIDeviviraGrid::cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
  return slots_[static_cast<std::size_t>(row * columns_ + column)].cell.get();
}

std::vector<double> ZIDeviviraGrid::naturalHeights(double width) {
  std::vector<double> heights(static_cast<std::size_t>(rows_), 0.0);
  if (columns_ == 0) return heights;
  // Without full display every entry measures as one line of a space, so equal numbering
  // and icon flags measure alike: measure each kind once per pass.
  std::map<std::tuple<std::string, int, bool, bool>, double> memo;
  const auto measure = [&](const ZIDeviviraRowHeights::Entry& e) {
    // The index counts in the key only when it is shown, so unnumbered entries with the same text
    // share one measurement wherever they stand. Without full display the text drops out too:
    // thirty unnumbered entries without icons cost a single measurement.
    auto key = std::make_tuple(settings_.cellFullDisplay ? e.text : std::string(), e.showIndex ? e.index : -1,
                               e.withIcon, e.showIndex);
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    const double h = ZIDeviviraCell::measureEntry(e, width / columns_, settings_);
    memo.emplace(std::move(key), h);
    return h;
  };
  for (int r = 0; r < rows_; ++r) {
    double rowHeight = 0.0;
    for (int c = 0; c < columns_; ++c) {
      const Slot& slot = slots_[static_cast<std::size_t>(r * columns_ + c)];
      if (!slot.cell) continue;
      // With full display the cell's own layouts give the heights, and are drawn later.
      const double cellWidth = columnRight(c, width) - columnLeft(c, width);
      const std::vector<double> own =
          settings_.cellFullDisplay ? slot.cell->entryHeights(cellWidth) : std::vector<double>{};
      const auto measureEntry = [&](const ZIDeviviraRowHeights::Entry& e) {
        const auto i = static_cast<std::size_t>(e.index);
        // The index serves as the position in the cell's own heights, so it has to follow the
        // cell's entry order. If the two lists differ in length, or the index is out of range (a
        // negative one turns into a huge value), the entry is measured separately instead.
        return own.size() == slot.entries.size() && i < own.size() ? own[i] : measure(e);
      };
      rowHeight = std::max(rowHeight, ZIDeviviraRowHeights::cellHeight(settings_.calendarTextSize, settings_.scale,
                                                                        slot.entries, measureEntry));
    }
    heights[static_cast<std::size_t>(r)] = rowHeight;
  }
  return heights;
}

void ZIDeviviraGrid::layOutRows(double width, double available) {
  if (settings_.autoSize) {
    rowHeights_ = ZIDeviviraRowHeights::shareRows(naturalHeights(width), available);
  } else {
    rowHeights_ = ZIDeviviraRowHeights::fixedRows(rows_, available);
  }
}

double ZIDeviviraGrid::rowHeight(int row) const {
  // A row without a stored height, as before the first lay-out, counts as 0, and so does a
  // negative one; the running sums in draw and hit therefore never step backwards.
  const auto it = rowHeights_.find(row);
  return it == rowHeights_.end() ? 0.0 : std::max(0.0, it->second);
}

double ZIDeviviraGrid::height() const {
  double total = 0;
  for (int r = 0; r < rows_; ++r) total += rowHeight(r);
  return total;
}

double ZIDeviviraGrid::columnLeft(int column, double width) const {
  // Rounding the edge rather than the column width keeps columns free of gaps and overlaps, since
  // one column's right edge is the next one's left. At width 100 with 7 columns the edges are 0,
  // 14, 29, 43, 57, 71, 86 and 100, so columns are 14 or 15 wide.
  return columns_ == 0 ? 0.0 : std::round(column * width / columns_);
}

double ZIDeviviraGrid::columnRight(int column, double width) const { return columnLeft(column + 1, width); }

void ZIDeviviraGrid::draw(cairo_t* cr, double width) {
  if (columns_ == 0) return;
  // Rows outside the area being painted (a scrolled table) are neither laid out nor drawn.
  double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  cairo_clip_extents(cr, &clipX1, &clipY1, &clipX2, &clipY2);
  double y = 0;
  for (int r = 0; r < rows_; ++r) {
    const double h = rowHeight(r);
    if (y + h < clipY1 || y > clipY2) {
      y += h;
      continue;
    }
    // Cells on whole pixels: their clip stays a plain box, which Cairo composites fast.
    const double top = std::round(y);
    // Only the edges are rounded while y keeps the exact sum, so rounding errors do not pile up.
    // Three rows of 33.4 get the edges 0, 33, 67 and 100, making them 33, 34 and 33 high.
    const double bottom = std::round(y + h);
    for (int c = 0; c < columns_; ++c) {
      ZIDeviviraCell* cell = slots_[static_cast<std::size_t>(r * columns_ + c)].cell.get();
      if (!cell || h <= 0) continue;
      const double left = columnLeft(c, width);
      const double right = columnRight(c, width);
      cairo_save(cr);
      cairo_translate(cr, left, top);
      cell->draw(cr, right - left, bottom - top);
      cairo_restore(cr);
    }
    y += h;
  }
  // Drawn after the cells so that no cell paints over the lines.
  if (settings_.showTableBorder) drawLines(cr, width);
}

void ZIDeviviraGrid::drawLines(cairo_t* cr, double width) const {
  // Lines along the top, the left and right sides and between all rows and columns; none
  // along the bottom.
  cairo_save(cr);
  GridShapes::setColor(cr, ZIDeviviraColors::border(settings_.palette));
  cairo_set_line_width(cr, kLineWidth);
  const double half = kLineWidth / 2;
  const double total = height();
  double y = 0;
  for (int r = 0; r < rows_; ++r) {
    cairo_move_to(cr, 0, y + half);
    cairo_line_to(cr, width, y + half);
    y += rowHeight(r);
  }
  for (int c = 0; c <= columns_; ++c) {
    // The outermost lines move inwards by half their thickness, to 0.25 and width - 0.25; centred
    // on the table's edge, half of each would fall outside it.
    const double x = std::clamp(columnLeft(c, width), half, width - half);
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, total);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

std::optional<ZIDeviviraGrid::Hit> ZIDeviviraGrid::hit(double x, double y, double width) const {
  if (columns_ == 0 || width <= 0 || x < 0 || y < 0 || x >= width) return std::nullopt;
  int column = 0;
  while (column < columns_ - 1 && x >= columnRight(column, width)) ++column;
  double top = 0;
  for (int r = 0; r < rows_; ++r) {
    const double h = rowHeight(r);
    // Rows are searched by their exact heights, but the box returned is rounded just as draw
    // rounds it, so it covers what was painted. A point on the border of two rows belongs to the
    // lower one, and a row of height 0 is never hit.
    if (y < top + h) {
      if (!cell(r, column)) return std::nullopt;
      const double left = columnLeft(column, width);
      const double cellTop = std::round(top);
      return Hit{r, column, left, cellTop, columnRight(column, width) - left, std::round(top + h) - cellTop};
    }
    top += h;
  }
  return std::nullopt;
}

void ZIDeviviraGrid::drawWeekBand(cairo_t* cr, double width, double height, const std::vector<WeekName>& names,
                                  const GridSettings& s) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  GridShapes::setColor(cr, ZIDeviviraColors::weekBand(s.palette));
  cairo_fill(cr);
  // Without names only the background is painted, which also avoids dividing the width by zero.
  if (!names.empty()) {
    const double slot = width / static_cast<double>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const WeekName& w = names[i];
      TextStyle style = ZQTextStyles::build(w.breakDay ? "textNormalSmall_Weak12" : "textNormalSmall_Powerful112",
                                            ThemeState{})
                            .value_or(TextStyle{});
      style.fontSize *= s.textScale;
      const GridTextLayout text(GridTextLayout::sharedContext(),
                                {{w.name, ZIDeviviraColors::weekName(s.palette, w.breakDay)}}, style,
                                {.width = slot, .maxLines = 1, .ellipsize = true, .center = true});
      text.draw(cr, static_cast<double>(i) * slot, (height - text.height()) / 2);
    }
  }
  cairo_restore(cr);
}

}  // namespace moravin
