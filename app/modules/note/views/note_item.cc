#include "modules/note/views/note_item.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "modules/home/views/zidevivira/grid_shapes.h"
#include "res/language/date_formatter.h"
#include "res/theme/box_shadows.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/record_stamp.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

// The body's spans as plain runs: each piece of text in its own colour (or the one it
// inherits) and with its strike-through.
void appendRuns(const TextSpan& span, Color inherited, std::vector<GridTextLayout::Run>& runs) {
  const Color color = span.style.color ? Color(*span.style.color) : inherited;
  if (!span.text.empty()) {
    GridTextLayout::Run run;
    run.text = span.text;
    run.color = color;
    run.lineThrough = span.style.decoration == TextDecoration::lineThrough;
    if (span.style.decorationColor) run.decorationColor = Color(*span.style.decorationColor);
    runs.push_back(std::move(run));
  }
  for (const TextSpan& child : span.children) appendRuns(child, color, runs);
}

// Keeps the first `lines` lines of the runs and ends the last one with "…" when more
// followed. (Pango's own line limit counts per paragraph, and every body line is one.)
// Lines that wrap are cut at the limit when drawn.
void cutAfterLines(std::vector<GridTextLayout::Run>& runs, int lines) {
  int breaks = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string& text = runs[r].text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      if (++breaks < lines) continue;
      const bool more = at + 1 < text.size() || r + 1 < runs.size();
      text.resize(at);
      runs.resize(r + 1);
      if (more) text += "\u2026";
      return;
    }
  }
}

}  // namespace

NoteItem::NoteItem(std::shared_ptr<NoteTable> note, double width, const Metrics& metrics, const AppLocale& locale)
    : note_(std::move(note)), metrics_(metrics), width_(width) {
  const double u = metrics_.unit;
  const std::optional<Color> textColor =
      note_->info.textColor.empty() ? std::nullopt : std::optional(ZQColors::string2BgColor(note_->info.textColor));
  const Color cardBg = ZQColors::getColor("cardBg");
  background_ = note_->info.bgColor.empty() ? cardBg : ZQColors::string2BgColor(note_->info.bgColor);
  const std::vector<BoxShadow> shadows = BoxShadows::normalBoxShadow();
  shadow_ = shadows.empty() ? Color(0x14000000) : shadows.front().color;
  const double inner = std::max(1.0, width_ - 2 * kPadding * u);

  const std::string title = note_->nt_title.value_or("");
  if (title.empty()) {
    titleHeight_ = 4 * u;
  } else {
    TextStyle style = ZQTextStyles::textTitle18();
    style.fontSize = (metrics_.textSize + 2) * metrics_.textScale;
    style.fontWeight = 600;
    style.height = 1.2;
    title_ = std::make_unique<GridTextLayout>(GridTextLayout::sharedContext(),
                                              std::vector<GridTextLayout::Run>{{title, textColor.value_or(style.color)}},
                                              style, GridTextLayout::Box{.width = inner, .maxLines = 1, .ellipsize = true});
    titleHeight_ = title_->height();
  }

  TextStyle body = ZQTextStyles::textBody16();
  body.fontSize = (metrics_.textSize + 1) * metrics_.textScale;
  body.height = 1.8;
  const Color bodyColor = textColor.value_or(body.color);
  std::vector<GridTextLayout::Run> runs;
  appendRuns(MarkDown::buildTextSpan(note_->nt_content.value_or(""), TextSpanStyle{.color = bodyColor.value()}),
             bodyColor, runs);
  cutAfterLines(runs, kMaxLines);
  if (runs.empty()) runs.push_back({"", bodyColor});
  content_ = std::make_unique<GridTextLayout>(
      GridTextLayout::sharedContext(), runs, body,
      GridTextLayout::Box{.width = inner, .maxLines = kMaxLines, .ellipsize = true});

  TextStyle hint = ZQTextStyles::textHint14();
  hint.fontSize = 12 * metrics_.textScale;
  const Color timeColor = textColor ? textColor->withOpacity(0.5) : hint.color;
  const auto at = std::chrono::time_point_cast<std::chrono::milliseconds>(note_->modifyTime());
  timeText_ = DateFormatter::formatSkeleton("MMMd", locale, at) + DateFormatter::formatPattern(" HH:mm", locale, at);
  time_ = std::make_unique<GridTextLayout>(GridTextLayout::sharedContext(),
                                           std::vector<GridTextLayout::Run>{{timeText_, timeColor}}, hint,
                                           GridTextLayout::Box{.width = inner, .maxLines = 1, .ellipsize = true});

  const double text = std::max(kMinTextHeight * u, titleHeight_ + content_->height());
  height_ = kPadding * u + text + 6 * u + time_->height() + kPadding * u;
}

GridTextLayout::Rect NoteItem::crossRect(double x, double y) const {
  const double side = kCrossSize * metrics_.unit;
  return {x + width_ - side * 0.75, y - side * 0.25, side, side};
}

void NoteItem::draw(cairo_t* cr, double x, double y, double angle) const {
  const double u = metrics_.unit;
  cairo_save(cr);
  if (angle != 0) {
    cairo_translate(cr, x + width_ / 2, y + height_ / 2);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -(x + width_ / 2), -(y + height_ / 2));
  }
  // A soft shadow: a few widening outlines, fainter outwards.
  for (int i = 3; i >= 1; --i) {
    const double grow = i * u;
    GridShapes::roundedRect(cr, x - grow, y - grow + u, width_ + 2 * grow, height_ + 2 * grow, (kRadius + i) * u);
    GridShapes::setColor(cr, shadow_.withOpacity(shadow_.opacity() / (i + 1)));
    cairo_fill(cr);
  }
  GridShapes::roundedRect(cr, x, y, width_, height_, kRadius * u);
  GridShapes::setColor(cr, background_);
  cairo_fill(cr);

  const double left = x + kPadding * u;
  double top = y + kPadding * u;
  if (title_) title_->draw(cr, left, top);
  top += titleHeight_;
  content_->draw(cr, left, top);
  top = y + kPadding * u + std::max(kMinTextHeight * u, titleHeight_ + content_->height()) + 6 * u;
  time_->draw(cr, left, top);
  cairo_restore(cr);
}

}  // namespace moravin
