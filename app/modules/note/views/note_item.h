// One card of the notes tab, laid out for a width and drawn with Cairo and Pango: the
// title on one line, up to 8 lines of the body without markup (completed lines struck
// through, coloured lines in their colour), at least 100 units for both, and the note's
// modification time. Colours are the note's, else the theme's. Not a widget: the grid
// places, draws and hit-tests its cards.
//
// Title and time are one line each, as high as their style says whatever their text, so
// their layouts (and the date formatting) wait until the card is first drawn — a long list
// is measured but only its first screen drawn. The body is sized without shaping when its
// lines surely fit on one line each (NoteBodyMeasure), and then laid out when first drawn
// too; otherwise it is laid out at once to size the card.
// A card keeps the values it was made from, so a grid can tell whether a reloaded note
// still looks the same and keep the card. UI thread.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "res/language/app_locale.h"
#include "res/theme/text_style.h"
#include "services/calendar/usermodel/note_table.h"
#include "services/calendar/usermodel/record_clock.h"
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

    bool operator==(const Metrics&) const = default;
  };

  // What all cards of one layout share: the text styles at the cell text size, the theme's
  // colours, the locale, and the heights of a title and of a time line.
  struct Style {
    Metrics metrics;
    AppLocale locale;
    TextStyle title;
    TextStyle body;
    TextStyle time;
    Color cardBg;
    Color shadow;
    double titleHeight = 0;
    double timeHeight = 0;

    // The styles of the current theme (which the cards do not follow by themselves).
    [[nodiscard]] static std::shared_ptr<const Style> current(const Metrics& metrics, const AppLocale& locale);
    bool operator==(const Style&) const = default;
  };

  NoteItem(const NoteTable& note, double width, std::shared_ptr<const Style> style);
  NoteItem(const NoteItem&) = delete;
  NoteItem& operator=(const NoteItem&) = delete;

  // True when `note` at `width` in `style` would be laid out exactly as this card is.
  [[nodiscard]] bool shows(const NoteTable& note, double width, const Style& style) const;

  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double height() const { return height_; }
  [[nodiscard]] Color background() const { return background_; }
  // The note's own text colour; none: the theme's.
  [[nodiscard]] std::optional<Color> textColor() const { return textColor_; }
  [[nodiscard]] const std::string& timeText() const;
  // None for a note without title; made on first use.
  [[nodiscard]] const GridTextLayout* title() const;
  // Made on first use unless the card needed it to be sized.
  [[nodiscard]] const GridTextLayout& content() const;

  // Draws the card with its top-left at (x, y), turned by `angle` radians about its centre.
  void draw(cairo_t* cr, double x, double y, double angle) const;
  // Where the delete cross of a card at (x, y) sits.
  [[nodiscard]] GridTextLayout::Rect crossRect(double x, double y) const;

 private:
  [[nodiscard]] double textHeight() const;
  [[nodiscard]] const GridTextLayout& timeLayout() const;

  std::shared_ptr<const Style> style_;
  // The note's values the card shows.
  std::string titleText_;
  std::string contentText_;
  std::string bgColorText_;
  std::string textColorText_;
  LocalDateTime modified_{};

  double width_ = 0;
  double height_ = 0;
  Color background_;
  std::optional<Color> textColor_;
  double bodyHeight_ = 0;
  // Made when first drawn or asked for (the body from its runs, kept until then).
  mutable std::vector<GridTextLayout::Run> runs_;
  mutable std::unique_ptr<GridTextLayout> content_;
  mutable std::optional<std::string> timeText_;
  mutable std::unique_ptr<GridTextLayout> title_;
  mutable std::unique_ptr<GridTextLayout> time_;
};

}  // namespace moravin
