/*
 * Draws one calendar day into a box whose origin the caller has already moved to (0, 0).
 * WidgetPreviewRules decides the colours, sizes and badge, while the helpers here shrink the texts
 * until they fit. The caption square at the left sets the layout: the second line gets the width
 * beside it and is centred on the same height. Everything is clipped to the cell, and the Cairo
 * state is restored at the end.
 */
#include "modules/mine/views/preview_calendar_cell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"

namespace moravin {

namespace {

using R = WidgetPreviewRules;

// With a cache the layout comes from there; without one it is built for this call alone.
std::shared_ptr<const GridTextLayout> layout(GridTextLayoutCache* layouts, const std::string& text, Color color,
                                             const TextStyle& style, const GridTextLayout::Box& box) {
  const std::vector<GridTextLayout::Run> runs{{text, color}};
  if (layouts) return layouts->get(runs, style, box, {});
  return std::make_shared<const GridTextLayout>(GridTextLayout::sharedContext(), runs, style, box);
}

// The text at the largest size from `size` down to 5 that fits `width` on one line.
std::shared_ptr<const GridTextLayout> fitted(GridTextLayoutCache* layouts, const std::string& text, Color color,
                                             const char* styleName, double size, std::optional<double> lineHeight,
                                             double width, bool ellipsize) {
  const auto styleAt = [&](double s) {
    TextStyle style = GridTextLayout::namedStyle(styleName, s);
    if (lineHeight) style.height = lineHeight;
    return style;
  };
  const GridTextLayout::Box natural{.maxLines = 1};
  // Each size tried is laid out without a width limit, so the measured width is the text's own and
  // not one already cut.
  const double fit = R::shrinkToFit(size, width, [&](double s) {
    return layout(layouts, text, color, styleAt(s), natural)->width();
  });
  // The caption keeps its natural width (it is centred by hand); the second line is cut
  // with an ellipsis at the width.
  if (!ellipsize) return layout(layouts, text, color, styleAt(fit), natural);
  return layout(layouts, text, color, styleAt(fit),
                GridTextLayout::Box{.width = width, .maxLines = 1, .ellipsize = true});
}

}  // namespace

void PreviewCalendarCell::draw(cairo_t* cr, const CalendarCell& cell, bool inMonth, const Style& style, double width,
                               double height, GridTextLayoutCache* layouts) {
  if (width <= 0 || height <= 0) return;
  // The look is settled once from the cell types and the month flag, so the steps below only apply
  // it.
  const R::CellLook look = R::cellLook(style.palette, style.text, cell.eCellType, cell.eAlternateType, inMonth);
  const double f = style.sizes.caption;
  const double side = R::captionBoxSide(f);

  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);

  if (look.todayMark) {
    cairo_arc(cr, side / 2, side / 2, R::todayRadius(f), 0, 2 * M_PI);
    GridShapes::setColor(cr, style.palette.primary);
    cairo_fill(cr);
  }
  if (cell.caption && !cell.caption->empty()) {
    // A caption still wider than the square at the smallest size gets a negative x: it sticks out
    // evenly on both sides, and the clip cuts what leaves the cell.
    const auto caption = fitted(layouts, *cell.caption, look.caption, "textTitle18", f, std::nullopt, side, false);
    caption->draw(cr, (side - caption->width()) / 2, (side - caption->height()) / 2);
  }
  // A cell no wider than the caption square leaves nothing here, and the second line is skipped.
  const double secondWidth = width - side;
  if (cell.lunarText && !cell.lunarText->empty() && secondWidth > 0) {
    const auto second = fitted(layouts, *cell.lunarText, look.secondLine, "textSubtitle12", style.sizes.secondLine,
                               1.2, secondWidth, true);
    second->draw(cr, side, (side - second->height()) / 2);
  }
  if (const auto image = R::badgeImage(cell.holidayType, style.showHoliday)) {
    const R::Rect box = R::badgeBox(width);
    const int pictureHeight = static_cast<int>(R::kBadgePictureHeight);
    const auto picture =
        GridIcons::get(*image, true, static_cast<int>(box.width), pictureHeight, std::nullopt, style.dark);
    if (picture) {
      // The picture may differ in size from the badge box, so it is centred by its real size and
      // then rounded to whole units.
      GridIcons::paint(cr, picture, std::round(box.x + (box.width - picture->get_width()) / 2),
                       std::round(box.y + (box.height - picture->get_height()) / 2), look.badgeOpacity);
    }
  }
  cairo_restore(cr);
}

}  // namespace moravin
