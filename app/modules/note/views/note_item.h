// One card of the notes tab, laid out once for a width and drawn with Cairo and Pango: the
// title on one line, up to 8 lines of the body without markup (completed lines struck
// through, coloured lines in their colour), at least 100 units for both, and the note's
// modification time. Colours are the note's, else the theme's. Not a widget: the grid
// places, draws and hit-tests its cards. UI thread.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "res/language/app_locale.h"
#include "services/calendar/usermodel/note_table.h"
#include "utils/color.h"

namespace moravin {

class NoteItem final {
 public:
  static constexpr int kMaxLines = 8;
  static constexpr double kMinTextHeight = 100;  // design units, title and body together
  static constexpr double kRadius = 10;
  static constexpr double kPadding = 10;
  static constexpr double kCrossSize = 20;

  struct Metrics {
    double unit = 1;       // px per design unit
    double textScale = 1;  // px per text unit
    int textSize = 14;     // the cell text size setting
  };

  NoteItem(std::shared_ptr<NoteTable> note, double width, const Metrics& metrics, const AppLocale& locale);

  [[nodiscard]] const std::shared_ptr<NoteTable>& note() const { return note_; }
  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double height() const { return height_; }
  [[nodiscard]] Color background() const { return background_; }
  [[nodiscard]] const std::string& timeText() const { return timeText_; }
  [[nodiscard]] const GridTextLayout* title() const { return title_.get(); }
  [[nodiscard]] const GridTextLayout& content() const { return *content_; }

  // Draws the card with its top-left at (x, y), turned by `angle` radians about its centre.
  void draw(cairo_t* cr, double x, double y, double angle) const;
  // Where the delete cross of a card at (x, y) sits.
  [[nodiscard]] GridTextLayout::Rect crossRect(double x, double y) const;

 private:
  std::shared_ptr<NoteTable> note_;
  Metrics metrics_;
  double width_ = 0;
  double height_ = 0;
  double titleHeight_ = 0;
  Color background_;
  Color shadow_;
  std::string timeText_;
  std::unique_ptr<GridTextLayout> title_;
  std::unique_ptr<GridTextLayout> content_;
  std::unique_ptr<GridTextLayout> time_;
};

}  // namespace moravin
