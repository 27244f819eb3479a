// Draws the fixed-content widget previews, each a 150 x 150 box: the today widget
// (today's date over a sample day text), the countdown widget (a picture, a title, today's
// date and a sample count of 28 days) and the countdown list (four sample rows). What is
// drawn is gathered first, so the same drawing serves the screen and an off-screen
// surface. UI thread.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

#include "utils/color.h"

namespace moravin {

class PreviewCardPainter final {
 public:
  struct Today {
    Color background;
    Color text;
    double opacity = 0.9;
    std::string date;     // "MMMd" of today
    std::string content;  // the sample lines
    int cellTextSize = 14;
    bool dark = false;
  };
  struct Countdown {
    std::string imageKey;  // the background picture
    std::string title;
    Color titleColor;
    std::string date;  // "yMMMd" of today
    std::string left;  // the line above the count (blank in every language)
    std::string days;  // what follows the count
    Color scaffoldBg;
    bool dark = false;
  };
  struct ListRow {
    std::string label;
    std::string number;
    Color badge;
  };
  struct CountdownList {
    std::array<ListRow, 4> rows;
    Color scaffoldBg;
    Color cardBg;
    Color label;
    bool dark = false;
  };

  // The sample count every countdown preview shows.
  static constexpr const char* kSampleDays = "28";

  PreviewCardPainter() = delete;

  [[nodiscard]] static Today currentToday(Color background, Color text, double opacity);
  [[nodiscard]] static Countdown currentCountdown(std::string imageKey, std::string title, Color titleColor);
  [[nodiscard]] static CountdownList currentCountdownList();

  // Each draws its box with the top-left corner at (0, 0); the shadow reaches
  // PreviewGridPainter::kShadowMargin beyond it.
  static void paint(cairo_t* cr, const Today& in);
  static void paint(cairo_t* cr, const Countdown& in);
  static void paint(cairo_t* cr, const CountdownList& in);
};

}  // namespace moravin
