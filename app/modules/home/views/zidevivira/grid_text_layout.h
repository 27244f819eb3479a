// One piece of text of the month grid or the day list laid out with Pango: runs of plain
// text (never markup, so stored text cannot inject any) with their colour and
// strike-through, an optional inline icon slot, in one text style, width and line limit.
// The same object measures the text and draws it, so rows are sized exactly as drawn.
// Owns its PangoLayout. UI thread.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/color.h"
#include "res/theme/text_style.h"

namespace moravin {

class GridTextLayout final {
 public:
  struct Run {
    std::string text;
    Color color;
    bool lineThrough = false;
    std::optional<Color> decorationColor;  // none: the text colour
    bool iconSlot = false;                 // an inline box of the icon's size instead of text
    std::optional<Color> background;       // none: no background behind the run
  };
  struct Icon {
    double width = 0;
    double height = 0;
  };
  struct Box {
    double width = -1;     // px; below 0: no width, one line per paragraph
    bool wrap = true;      // false: one line, cut at the width
    int maxLines = 0;      // 0: unlimited
    bool ellipsize = false;  // end the last allowed line with "…"; otherwise lines past it are cut
    bool center = false;
  };
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };

  // `style.fontSize` is in px with the text scale applied by the caller.
  GridTextLayout(PangoContext* context, const std::vector<Run>& runs, const TextStyle& style, const Box& box,
                 Icon icon);
  GridTextLayout(PangoContext* context, const std::vector<Run>& runs, const TextStyle& style, const Box& box)
      : GridTextLayout(context, runs, style, box, Icon{0, 0}) {}

  // The context every grid text is laid out in: the Cairo font map at 96 dpi with fixed
  // font options, the same for measuring and drawing on screen or off screen.
  [[nodiscard]] static PangoContext* sharedContext();

  // The metrics of a named text style at another size (and weight, when above 0); the
  // colours come with each run, so the style's own colour does not matter.
  [[nodiscard]] static TextStyle namedStyle(std::string_view name, double fontSize, int weight = 0);

  // Logical size of the lines shown (at most maxLines).
  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double height() const { return height_; }
  // Distance from the top to the first line's baseline.
  [[nodiscard]] double baseline() const;
  [[nodiscard]] int lineCount() const;
  // True when text was replaced by "…" to fit.
  [[nodiscard]] bool ellipsized() const;
  // The icon slot relative to the layout's origin, its bottom on the ideographic baseline.
  [[nodiscard]] std::optional<Rect> iconRect() const { return iconRect_; }

  // Draws at (x, y); lines past maxLines and, with a box width, text past it are cut.
  void draw(cairo_t* cr, double x, double y) const;

 private:
  struct Unref {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
  };
  std::unique_ptr<PangoLayout, Unref> layout_;
  double width_ = 0;
  double height_ = 0;
  double clipWidth_ = -1;    // cut text past this width (no wrapping); below 0: none
  bool clipLines_ = false;    // lines past maxLines exist and are cut
  std::optional<Rect> iconRect_;
};

}  // namespace moravin
