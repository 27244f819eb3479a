/*
 * Turns runs into one Pango text with attributes over byte ranges, then measures the result once
 * in the constructor. Width, height, icon position and the need to clip are stored there, and
 * draw() reuses them with the same PangoLayout. The order inside the constructor matters: text and
 * attributes, then width and line limits, then measuring.
 */
#include "modules/home/views/zidevivira/grid_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "res/theme/theme_state.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

// U+FFFC, the object replacement character, holds the icon's place in the text.
constexpr const char* kObjectReplacement = "\xEF\xBF\xBC";
// Noto Sans CJK draws its ideographs in an em box whose bottom lies 0.12 em below the
// alphabetic baseline: the ideographic baseline that inline icons sit on.
constexpr double kIdeographicDescent = 0.12;

// Pango measures in 1/1024 px: 1.5 px becomes 1536.
int pangoUnits(double px) { return static_cast<int>(std::lround(px * PANGO_SCALE)); }

// Widens 8 bits to Pango's 16 so that both ends match: 0 stays 0 and 255 * 257 = 65535.
guint16 channel16(int c8) { return static_cast<guint16>(c8 * 257); }

// The range is in bytes, not characters, with `end` exclusive. The list takes ownership of the
// attribute, so callers must not free it.
void insert(PangoAttrList* list, PangoAttribute* attr, guint start, guint end) {
  attr->start_index = start;
  attr->end_index = end;
  pango_attr_list_insert(list, attr);
}

}  // namespace

// An unknown name falls back to a default TextStyle. The size is always replaced, while a weight
// of 0 keeps the one of the named style.
TextStyle GridTextLayout::namedStyle(std::string_view name, double fontSize, int weight) {
  TextStyle style = ZQTextStyles::build(name, ThemeState{}).value_or(TextStyle{});
  style.fontSize = fontSize;
  if (weight > 0) style.fontWeight = weight;
  return style;
}

// Built on the first call and kept for the life of the process, so callers must not unref it.
PangoContext* GridTextLayout::sharedContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(c, 96);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // With metric hinting off, advances are not rounded to whole pixels, so text widths do not
    // depend on the pixel grid.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

GridTextLayout::GridTextLayout(PangoContext* context, const std::vector<Run>& runs, const TextStyle& style,
                               const Box& box, Icon icon)
    : layout_(pango_layout_new(context)) {
  PangoLayout* layout = layout_.get();
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.fontFamily.empty() ? "Noto Sans CJK SC" : style.fontFamily.c_str());
  // An absolute size is in device units, so the context's resolution does not scale it. The floor
  // of 1 px keeps a zero or negative size from reaching Pango.
  pango_font_description_set_absolute_size(font, std::max(1.0, style.fontSize) * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(style.fontWeight, 100, 1000)));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  std::string text;
  PangoAttrList* attrs = pango_attr_list_new();
  std::optional<guint> iconIndex;
  for (const Run& run : runs) {
    const auto start = static_cast<guint>(text.size());
    if (run.iconSlot) {
      iconIndex = start;
      text += kObjectReplacement;
      const double descent = kIdeographicDescent * style.fontSize;
      // The shape's y is relative to the baseline, negative upwards. With a 14 px font and a 16 px
      // icon the descent is 1.68, so the box runs from 14.32 above the baseline to 1.68 below it.
      PangoRectangle r{0, pangoUnits(-(icon.height - descent)), pangoUnits(icon.width), pangoUnits(icon.height)};
      insert(attrs, pango_attr_shape_new(&r, &r), start, static_cast<guint>(text.size()));
      continue;
    }
    if (run.text.empty()) continue;
    text += run.text;
    const auto end = static_cast<guint>(text.size());
    const Color c = run.color;
    insert(attrs, pango_attr_foreground_new(channel16(c.red()), channel16(c.green()), channel16(c.blue())), start,
           end);
    insert(attrs, pango_attr_foreground_alpha_new(channel16(c.alpha())), start, end);
    if (run.background) {
      const Color b = *run.background;
      insert(attrs, pango_attr_background_new(channel16(b.red()), channel16(b.green()), channel16(b.blue())), start,
             end);
      insert(attrs, pango_attr_background_alpha_new(channel16(b.alpha())), start, end);
    }
    if (run.lineThrough) {
      insert(attrs, pango_attr_strikethrough_new(TRUE), start, end);
      // Pango's strike-through colour has no alpha channel, so only red, green and blue are passed
      // on.
      const Color d = run.decorationColor.value_or(c);
      insert(attrs, pango_attr_strikethrough_color_new(channel16(d.red()), channel16(d.green()), channel16(d.blue())),
             start, end);
    }
  }
  // Line height covers the whole text (and an empty text's one line) except the icon,
  // whose own box sits inside the line and must not make it taller.
  if (style.height) {
    const int lineHeight = pangoUnits(*style.height * style.fontSize);
    // With no icon the first range runs to the end of the text. With one after two bytes of text,
    // the ranges are 0 to 2 and 5 to the end, as the placeholder takes three bytes.
    const guint iconStart = iconIndex.value_or(PANGO_ATTR_INDEX_TO_TEXT_END);
    insert(attrs, pango_attr_line_height_new_absolute(lineHeight), 0, iconStart);
    if (iconIndex) {
      insert(attrs, pango_attr_line_height_new_absolute(lineHeight),
             iconStart + static_cast<guint>(std::strlen(kObjectReplacement)), PANGO_ATTR_INDEX_TO_TEXT_END);
    }
  }
  if (style.letterSpacing && *style.letterSpacing != 0) {
    insert(attrs, pango_attr_letter_spacing_new(pangoUnits(*style.letterSpacing)), 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  }
  // The text must be exactly the string the ranges were counted on, or the byte offsets would
  // point elsewhere.
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  // The layout itself gets no width here, so the line keeps its natural length: width() can exceed
  // box.width, and draw() does the cutting.
  if (box.width >= 0 && !box.wrap) clipWidth_ = box.width;
  if (box.width >= 0 && box.wrap) {
    pango_layout_set_width(layout, pangoUnits(box.width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (box.center) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  }
  if (box.ellipsize) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // A negative height is a number of lines per paragraph, so text with line breaks can still
    // exceed maxLines; the loop below then cuts it.
    pango_layout_set_height(layout, -std::max(1, box.maxLines));
  }

  // The shown lines: all of them, or the first maxLines (the rest is cut when drawn).
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  int line = 0;
  int bottom = 0;
  int right = 0;
  // Even an empty text has one line, so the height is that of a line and not 0. With maxLines 2
  // and five lines, the loop stops at the third and `bottom` stays at the second line's lower
  // edge.
  do {
    if (box.maxLines > 0 && line >= box.maxLines) {
      clipLines_ = true;
      break;
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    bottom = logical.y + logical.height;
    right = std::max(right, logical.x + logical.width);
    ++line;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  height_ = static_cast<double>(bottom) / PANGO_SCALE;
  width_ = static_cast<double>(right) / PANGO_SCALE;

  if (iconIndex) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(*iconIndex), &pos);
    int lineNo = 0;
    int xPos = 0;
    pango_layout_index_to_line_x(layout, static_cast<int>(*iconIndex), FALSE, &lineNo, &xPos);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    // Advances to the icon's line, because its baseline is needed and not that of the first line.
    for (int i = 0; i < lineNo && pango_layout_iter_next_line(it); ++i) {
    }
    const double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
    pango_layout_iter_free(it);
    const double descent = kIdeographicDescent * style.fontSize;
    // In right-to-left text pos.width is negative and pos.x is the right edge, so the smaller
    // value is the left one.
    const double x = static_cast<double>(std::min(pos.x, pos.x + pos.width)) / PANGO_SCALE;
    iconRect_ = Rect{x, baseline - (icon.height - descent), icon.width, icon.height};
    // An icon on a line that is cut has no place to be drawn; callers then see no rectangle.
    if (box.maxLines > 0 && lineNo >= box.maxLines) iconRect_.reset();
  }
}

double GridTextLayout::baseline() const {
  return static_cast<double>(pango_layout_get_baseline(layout_.get())) / PANGO_SCALE;
}

// Counts the lines of the whole layout, including those past maxLines that draw() cuts.
int GridTextLayout::lineCount() const { return pango_layout_get_line_count(layout_.get()); }

bool GridTextLayout::ellipsized() const { return pango_layout_is_ellipsized(layout_.get()) != 0; }

void GridTextLayout::draw(cairo_t* cr, double x, double y) const {
  cairo_save(cr);
  if (clipWidth_ >= 0 || clipLines_) {
    // Glyphs may reach a little past their logical box: cut only on the sides that need it.
    constexpr double kFree = 1e5;
    // Whole-pixel edges keep the clip a plain box.
    const double left = std::floor(x - kFree);
    const double top = std::floor(y - kFree);
    // A clip width of 40.4 drawn at x = 10 ends at 50. A side that needs no cut is pushed far out
    // instead.
    const double right = std::round(clipWidth_ >= 0 ? x + clipWidth_ : x + kFree);
    const double bottom = std::round(clipLines_ ? y + height_ : y + kFree);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
  }
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout_.get());
  cairo_restore(cr);
}

}  // namespace moravin
