// The day table of one month-grid page without its widget: the cells by row and column,
// the row heights (measured from the cells' entries by the automatic-size rule, or split
// evenly by the fixed rule), drawing with the table lines, hit testing, and the weekday
// band above it. Owns its cells and holds the text layouts they share. UI thread.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/grid_text_layout_cache.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_row_heights.h"
#include "modules/home/views/zidevivira/zi_devivira_cell.h"

namespace moravin {

class ZIDeviviraGrid final {
 public:
  // A page never has more rows than the engine builds, nor more than seven columns.
  static constexpr int kMaxRows = 50;
  static constexpr int kMaxColumns = 7;

  struct Hit {
    int row = 0;
    int column = 0;
    double x = 0, y = 0, width = 0, height = 0;  // the cell's box in table coordinates
  };
  struct WeekName {
    std::string name;
    bool breakDay = false;
  };

  // Counts outside 0..kMaxRows / 0..kMaxColumns are clamped. `layouts`: text layouts
  // shared with the tables this page showed before (a repeating event's line looks the
  // same on every page); none: the table keeps its own.
  ZIDeviviraGrid(int rows, int columns, GridSettings settings,
                 std::shared_ptr<GridTextLayoutCache> layouts = nullptr);
  ZIDeviviraGrid(const ZIDeviviraGrid&) = delete;
  ZIDeviviraGrid& operator=(const ZIDeviviraGrid&) = delete;

  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] const GridSettings& settings() const { return settings_; }

  // Puts a cell at (row, column) with the entries the row measurement counts for it; the
  // cell takes its text layouts from the table's shared ones.
  void setCell(int row, int column, std::unique_ptr<ZIDeviviraCell> cell,
               std::vector<ZIDeviviraRowHeights::Entry> entries);
  [[nodiscard]] ZIDeviviraCell* cell(int row, int column) const;

  // Natural height of every row for a table `width` wide (positions without a cell count
  // 0). With full display the cells lay out their entries here, for drawing as well.
  [[nodiscard]] std::vector<double> naturalHeights(double width);
  // Sets the row heights for a table `width` x `available`: shared out from the natural
  // heights with automatic size on, else split evenly.
  void layOutRows(double width, double available);
  void setRowHeights(std::map<int, double> heights) { rowHeights_ = std::move(heights); }
  [[nodiscard]] const std::map<int, double>& rowHeights() const { return rowHeights_; }
  [[nodiscard]] double rowHeight(int row) const;
  [[nodiscard]] double height() const;

  // Draws cells and table lines with the table's top-left corner at the origin.
  void draw(cairo_t* cr, double width);
  // Edges of a column in a table `width` wide, on whole pixels; the cells are drawn, measured
  // and hit within them.
  [[nodiscard]] double columnLeft(int column, double width) const;
  [[nodiscard]] double columnRight(int column, double width) const;
  // The cell under a point of the table (its box on whole pixels), when there is one.
  [[nodiscard]] std::optional<Hit> hit(double x, double y, double width) const;

  // The weekday band: primary at 20 % behind one centred name per column.
  static void drawWeekBand(cairo_t* cr, double width, double height, const std::vector<WeekName>& names,
                           const GridSettings& settings);

 private:
  struct Slot {
    std::unique_ptr<ZIDeviviraCell> cell;
    std::vector<ZIDeviviraRowHeights::Entry> entries;
  };
  void drawLines(cairo_t* cr, double width) const;

  int rows_;
  int columns_;
  GridSettings settings_;
  std::shared_ptr<GridTextLayoutCache> layouts_;  // before the cells, which point at it
  std::vector<Slot> slots_;      // rows x columns, row by row
  std::map<int, double> rowHeights_;
};

}  // namespace moravin
