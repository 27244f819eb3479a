// One result card of the search list, drawn by the list rather than being a widget, so a
// card costs nothing until it is scrolled into view: until then the list only asks for
// estimate(). The body is the record's stored text with the query marked, laid out with
// Pango from plain runs (stored text is never read as markup); an icon may sit beside
// the first line and a date line below the text. UI thread.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "utils/color.h"

namespace moravin {

class SearchCard {
 public:
  // What every card takes from the settings and the theme, read once per drawing.
  struct Style {
    Color textColor;         // the cell text colour
    double fontSize = 16;    // px: (cell text size + 2) x the text scale
    double scale = 1;        // scaleFactor
    bool dark = false;
    Color cardBg;
    Color normalShadow;
    Color hintText;
    Color iconColor;         // "textMiddle"
    [[nodiscard]] static Style current();
    bool operator==(const Style&) const = default;
  };

  // Spacing around and inside a card, times the scale.
  static constexpr double kSideMargin = 15;
  static constexpr double kGap = 12;  // between two cards
  static constexpr double kPadX = 12;
  static constexpr double kPadY = 10;
  static constexpr double kRadius = 10;
  static constexpr double kLineHeight = 1.8;
  static constexpr double kDateSize = 12;

  SearchCard(std::string query, std::function<void()> onTap);
  SearchCard(const SearchCard&) = delete;
  SearchCard& operator=(const SearchCard&) = delete;
  virtual ~SearchCard();

  // Height of the card's slot (card and half a gap above and below) at a list width;
  // lays the card out once per width and style.
  double heightFor(double width, const Style& style);
  // A guess without laying out: one row per stored line, and the date line.
  [[nodiscard]] double estimate(const Style& style) const;
  // Draws the slot with its top-left corner at the origin.
  void paint(cairo_t* cr, double width, const Style& style);
  [[nodiscard]] bool laidOut() const { return laid_ != nullptr; }
  // Forgets the layout (the record's text or the language changed).
  void invalidate();
  void tap() const;

  // What the card shows (tests and the layout): the text with its runs, the date line.
  [[nodiscard]] std::vector<GridTextLayout::Run> bodyRuns(const Style& style) const;
  [[nodiscard]] std::optional<std::string> dateLine() const { return date(); }
  [[nodiscard]] const std::string& query() const { return query_; }

 protected:
  struct Content {
    std::string body;                 // the stored text, in the line markup
    std::optional<std::string> icon;  // image key beside the first line
    bool hasDate = false;             // a date line below the text
    std::optional<Color> cardColor;   // none: "cardBg" with the normal shadow
  };
  [[nodiscard]] virtual Content content() const = 0;
  // The date line, formatted only when the card is laid out.
  [[nodiscard]] virtual std::optional<std::string> date() const { return std::nullopt; }

 private:
  struct Laid;
  void layOut(double width, const Style& style);

  std::string query_;
  std::function<void()> onTap_;
  std::unique_ptr<Laid> laid_;
};

}  // namespace moravin
