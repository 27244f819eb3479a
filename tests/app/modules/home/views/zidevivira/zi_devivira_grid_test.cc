#include "modules/home/views/zidevivira/zi_devivira_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "support/screenshot_dir.h"

namespace moravin {
namespace {

using Entry = ZIDeviviraRowHeights::Entry;

ZIDeviviraCell::Input day(const std::string& key, std::string content = "") {
  ZIDeviviraCell::Input in;
  in.dateKey = key;
  in.cellType = 3;
  in.caption = key.substr(8);
  in.lunarText = "初五";
  in.content = std::move(content);
  in.languageCode = "chs";
  return in;
}

// Whether anything was painted on a transparent surface.
bool painted(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int size = cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface);
  for (int i = 0; i < size; ++i) {
    if (data[i] != 0) return true;
  }
  return false;
}

bool drawsSomething(ZIDeviviraCell& cell) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
  cairo_t* cr = cairo_create(surface);
  cell.draw(cr, 160, 120);
  cairo_destroy(cr);
  const bool result = painted(surface);
  cairo_surface_destroy(surface);
  return result;
}

TEST(ZIDeviviraCell, CellsWithoutADayDrawNothing) {
  GridSettings s = GridSettings::defaults(false);
  ZIDeviviraCell empty(day("0000-00-00", "stored text"), s);
  EXPECT_TRUE(empty.blank());
  EXPECT_FALSE(drawsSomething(empty));

  ZIDeviviraCell::Input neighbour = day("2024-02-29", "text");
  neighbour.isCurrentMonth = false;
  s.hideMonthInterval = true;
  ZIDeviviraCell hidden(neighbour, s);
  EXPECT_TRUE(hidden.blank());
  EXPECT_FALSE(drawsSomething(hidden));

  s.hideMonthInterval = false;
  ZIDeviviraCell shown(neighbour, s);
  EXPECT_FALSE(shown.blank());
  EXPECT_TRUE(drawsSomething(shown));
}

TEST(ZIDeviviraCell, EntryMeasure) {
  GridSettings s = GridSettings::defaults(false);
  // One line of textCell12 at 14 px (line height 1.2) plus the entry box's 6.
  const double oneLine = 14 * 1.2 + 6;
  EXPECT_NEAR(ZIDeviviraCell::measureEntry({"", 0, false, false}, 150, s), oneLine, 0.1);
  const std::string longText(60, 'x');
  // Without full display every entry is one line, however long its text.
  EXPECT_NEAR(ZIDeviviraCell::measureEntry({longText, 3, true, true}, 150, s), oneLine, 0.1);
  s.cellFullDisplay = true;
  EXPECT_GT(ZIDeviviraCell::measureEntry({longText, 3, true, true}, 150, s), 2 * oneLine);
  // Measured as drawn: a cell's own layouts give the same heights.
  ZIDeviviraCell cell(day("2024-03-07", longText + "\nshort"), s);
  const std::vector<double> own = cell.entryHeights(150);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NEAR(own[0], ZIDeviviraCell::measureEntry({longText, 0, false, false}, 150, s), 0.01);
  EXPECT_NEAR(own[1], oneLine, 0.1);
}

TEST(ZIDeviviraGrid, RowsShareThePageOrKeepTheirHeight) {
  GridSettings s = GridSettings::defaults(false);
  ZIDeviviraGrid grid(2, 2, s);
  grid.setCell(0, 0, std::make_unique<ZIDeviviraCell>(day("2024-03-01"), s), {{"", 0, false, false}});
  grid.setCell(0, 1, std::make_unique<ZIDeviviraCell>(day("2024-03-02"), s), {{"", 0, false, false}});
  grid.setCell(1, 0, std::make_unique<ZIDeviviraCell>(day("2024-03-03", "a\nb\nc"), s),
               {{"a", 0, false, false}, {"b", 1, false, false}, {"c", 2, false, false}});
  // An empty day: caption band (15 + 3) x 2 + 6, one line of 22.8, 1 of bottom room.
  const std::vector<double> natural = grid.naturalHeights(400);
  ASSERT_EQ(natural.size(), 2u);
  EXPECT_NEAR(natural[0], 36 + 6 + 22.8 + 1, 0.2);
  EXPECT_NEAR(natural[1], 36 + 6 + 3 * 22.8 + 1, 0.2);

  grid.layOutRows(400, 600);
  EXPECT_NEAR(grid.rowHeight(0) + grid.rowHeight(1), 600, 1);
  EXPECT_NEAR(grid.rowHeight(0), 300, 1);
  grid.layOutRows(400, 100);
  EXPECT_NEAR(grid.rowHeight(1), natural[1], 0.01) << "taller than the page: the table scrolls";
  EXPECT_GT(grid.height(), 100);

  s.autoSize = false;
  ZIDeviviraGrid fixed(3, 7, s);
  fixed.layOutRows(700, 600);
  EXPECT_DOUBLE_EQ(fixed.rowHeight(2), 200);
  ZIDeviviraGrid none(0, 7, s);
  none.layOutRows(700, 600);
  EXPECT_EQ(none.height(), 0);
}

TEST(ZIDeviviraGrid, HitFindsTheCellUnderAPoint) {
  const GridSettings s = GridSettings::defaults(false);
  ZIDeviviraGrid grid(2, 7, s);
  grid.setCell(1, 6, std::make_unique<ZIDeviviraCell>(day("2024-03-10"), s), {});
  grid.setRowHeights({{0, 100}, {1, 120}});
  const auto hit = grid.hit(699, 150, 700);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->row, 1);
  EXPECT_EQ(hit->column, 6);
  EXPECT_DOUBLE_EQ(hit->x, 600);
  EXPECT_DOUBLE_EQ(hit->y, 100);
  EXPECT_DOUBLE_EQ(hit->height, 120);
  EXPECT_FALSE(grid.hit(10, 10, 700)) << "no cell there";
  EXPECT_FALSE(grid.hit(699, 230, 700)) << "below the table";
  EXPECT_FALSE(grid.hit(-1, 10, 700));
}

TEST(ZIDeviviraGrid, CountsAreBounded) {
  const GridSettings s = GridSettings::defaults(false);
  ZIDeviviraGrid grid(1000, 12, s);
  EXPECT_EQ(grid.rows(), ZIDeviviraGrid::kMaxRows);
  EXPECT_EQ(grid.columns(), ZIDeviviraGrid::kMaxColumns);
  ZIDeviviraGrid negative(-1, -1, s);
  EXPECT_EQ(negative.rows(), 0);
  EXPECT_EQ(negative.cell(0, 0), nullptr);
}

// Every day number shows whole and inside its today badge, at every text size the
// settings offer, bold or not, in the widest two-digit numbers.
TEST(ZIDeviviraCell, DayNumbersAreNeverCut) {
  for (int size = 10; size <= 20; ++size) {
    for (const bool bold : {false, true}) {
      GridSettings s = GridSettings::defaults(false);
      s.calendarTextSize = size;
      s.calendarTextBold = bold;
      for (const char* number : {"1", "10", "20", "28", "30", "31"}) {
        SCOPED_TRACE(std::to_string(size) + (bold ? " bold " : " ") + number);
        ZIDeviviraCell::Input in = day(std::string("2024-03-") + (std::strlen(number) == 1 ? "0" : "") + number);
        in.caption = number;
        ZIDeviviraCell cell(in, s);
        const ZIDeviviraCell::CaptionMetrics m = cell.captionMetrics(120);
        EXPECT_FALSE(m.shortened);
        EXPECT_GT(m.textWidth, 0);
        EXPECT_LE(m.textWidth, m.badgeSide) << "the badge covers the number";
      }
    }
  }
}

// A cell holding more entries than fit shows whole entries only: the painting ends at the
// bottom of the last whole box, an entry's or the mark of the hidden ones (the next entry
// was drawn cut in half by the cell's edge). Also when only the lower part of the cell is
// painted again.
TEST(ZIDeviviraCell, EntriesThatDoNotFitAreNotCut) {
  GridSettings s = GridSettings::defaults(false);
  ZIDeviviraCell cell(day("2024-03-07", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"), s);
  constexpr int kWidth = 160;
  const std::vector<double> steps = cell.entryHeights(kWidth);
  ASSERT_GE(steps.size(), 5u);
  const double top = (s.calendarTextSize + 1.5) * 2 * s.scale;  // below the caption row
  // Room for three entries and half of the fourth, and the cell's bottom margin.
  const double threeEnd = top + steps[0] + steps[1] + steps[2];
  const int height = static_cast<int>(threeEnd + steps[3] / 2 + 2 * s.scale);
  for (const bool lowerHalfOnly : {false, true}) {
    SCOPED_TRACE(lowerHalfOnly ? "lower half painted" : "whole cell painted");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    if (lowerHalfOnly) {
      cairo_rectangle(cr, 0, height / 2.0, kWidth, height / 2.0);
      cairo_clip(cr);
    }
    cell.draw(cr, kWidth, height);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int lastPainted = -1;
    for (int row = 0; row < height; ++row) {
      for (int b = 0; b < kWidth * 4; ++b) {
        if (data[row * stride + b] != 0) {
          lastPainted = row;
          break;
        }
      }
    }
    cairo_surface_destroy(surface);
    EXPECT_GT(lastPainted, static_cast<int>(threeEnd - steps[2])) << "nothing is shown in the third entry's place";
    EXPECT_LE(lastPainted, static_cast<int>(threeEnd)) << "the fourth entry is shown cut";
  }
}

// The backings drawn down one pixel column of a cell below its caption row: each entry's
// box, or the hidden entries' mark, is one run of painted pixels.
int boxesDownColumn(cairo_surface_t* surface, int x, int fromY) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int runs = 0;
  bool inRun = false;
  for (int y = fromY; y < cairo_image_surface_get_height(surface); ++y) {
    const bool painted = data[y * stride + x * 4 + 3] != 0;  // alpha, native-endian ARGB
    runs += painted && !inRun;
    inRun = painted;
  }
  return runs;
}

// A busy day of ten lines, the first long: in English every line keeps to one line and the
// row, measured as ten one-line entries, shows all ten. In Chinese the long one wraps to
// two lines and the tenth has no room: the cell then shows "+n" in the place of the last
// lines instead of leaving them out unseen.
TEST(ZIDeviviraCell, ABusyCellShowsEveryEntryOrHowManyItHides) {
  std::string content = "这是一条很长的事项内容需要换行才能显示完整的文字说明";
  for (int i = 2; i <= 10; ++i) content += "\n事项" + std::to_string(i);
  for (const char* language : {"usa", "chs"}) {
    SCOPED_TRACE(language);
    const GridSettings s = GridSettings::defaults(false);
    ZIDeviviraCell::Input busy = day("2024-03-04", content);
    busy.languageCode = language;
    ZIDeviviraGrid grid(1, 7, s);
    grid.setCell(0, 0, std::make_unique<ZIDeviviraCell>(busy, s),
                 ZIDeviviraRowHeights::cellEntries({}, content, false, false));
    for (int c = 1; c < 7; ++c) {
      grid.setCell(0, c, std::make_unique<ZIDeviviraCell>(day("2024-03-0" + std::to_string(4 + c)), s),
                   {{"", 0, false, false}});
    }
    constexpr double kWidth = 770;  // cells of 110
    grid.layOutRows(kWidth, 100);   // lower than the row: it keeps its measured height
    const int width = static_cast<int>(grid.columnRight(0, kWidth) - grid.columnLeft(0, kWidth));
    const int height = static_cast<int>(grid.rowHeight(0));
    ZIDeviviraCell& cell = *grid.cell(0, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cell.draw(cr, width, height);
    cairo_destroy(cr);
    const int captionRow = static_cast<int>((s.calendarTextSize + 1.5) * 2 * s.scale);
    // Entries' boxes span the cell; the mark's only its text, from the left.
    const int entries = boxesDownColumn(surface, width - 5, captionRow);
    const int withMark = boxesDownColumn(surface, 5, captionRow);
    cairo_surface_write_to_png(
        surface, (test::screenshotDir("home") / (std::string("busy_cell_") + language + ".png")).string().c_str());
    cairo_surface_destroy(surface);
    EXPECT_TRUE(entries == 10 || withMark == entries + 1)
        << entries << " entries shown of 10, and no mark of the others";
    const ZIDeviviraCell::Shown shown = cell.shownEntries(width, height);
    EXPECT_EQ(static_cast<int>(shown.entries), entries);
    EXPECT_EQ(shown.entries + shown.hidden, 10u);
    EXPECT_EQ(shown.mark, shown.hidden > 0);
    if (std::string(language) == "usa") EXPECT_EQ(shown.hidden, 0u) << "in English each line keeps to one";
  }
}

// An entry too long for its cell ends in "…" wherever its lines are limited (one line in
// English, a few in the other languages), as festival names do; a short one and one shown
// in full are never shortened.
TEST(ZIDeviviraCell, LimitedEntriesEndInAnEllipsis) {
  struct Case {
    const char* name;
    const char* language;
    bool fullDisplay;
    std::string title;
    bool shortened;
  };
  const std::string longTitle = "Weekly team meeting with the design group about the spring release";
  const Case kCases[] = {
      {"English, one line", "usa", false, longTitle, true},
      {"Chinese, a few lines", "chs", false, longTitle + " " + longTitle + " " + longTitle, true},
      {"short title", "usa", false, "Gym", false},
      {"full display", "usa", true, longTitle, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GridSettings s = GridSettings::defaults(false);
    s.cellFullDisplay = c.fullDisplay;
    ZIDeviviraCell::Input in = day("2024-03-07");
    in.languageCode = c.language;
    in.events = ZIDeviviraCell::Events::of({ZIDeviviraCell::Event{.content = c.title}});
    ZIDeviviraCell cell(in, s);
    EXPECT_EQ(cell.entryShortened(0, 110), c.shortened);
  }
}

}  // namespace
}  // namespace moravin
