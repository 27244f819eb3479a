/*
 * Turns one note into a card of fixed height and paints it. The constructor copies the note's
 * values, turns the body's markup into coloured runs, cuts them to the line limit and settles the
 * height, from a measurement where that works and from a real layout otherwise. title(), content()
 * and timeLayout() build their layouts on first call and keep them, so repeated draws reuse the
 * shaped text. Lengths in design units are multiplied by the shared style's unit, and draw()
 * stacks the parts with the same offsets that made up the height.
 */
#include "modules/note/views/note_item.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/note/views/note_body_measure.h"
#include "res/language/date_formatter.h"
#include "res/theme/box_shadows.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/record_stamp.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

// The body's spans as plain runs: each piece of text in its own colour (or the one it
// inherits) and with its strike-through. Pieces that look alike join into one run, so
// that Pango splits the shaped text at fewer attribute edges.
void appendRuns(const TextSpan& span, Color inherited, std::vector<GridTextLayout::Run>& runs) {
  // The resolved colour is handed down to the children; a strike-through is not, as each span's
  // own style decides it.
  const Color color = span.style.color ? Color(*span.style.color) : inherited;
  if (!span.text.empty()) {
    GridTextLayout::Run run;
    run.text = span.text;
    run.color = color;
    run.lineThrough = span.style.decoration == TextDecoration::lineThrough;
    if (span.style.decorationColor) run.decorationColor = Color(*span.style.decorationColor);
    if (!runs.empty() && runs.back().color == run.color && runs.back().lineThrough == run.lineThrough &&
        runs.back().decorationColor == run.decorationColor) {
      // Only the run just before is compared, so the text order holds: "a" and "b" in one look
      // become "ab", but not with a differently coloured piece between them.
      runs.back().text += run.text;
    } else {
      runs.push_back(std::move(run));
    }
  }
  // A span's own text comes before its children's, which keeps the reading order.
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
      // Must be worked out before the text shrinks. A break that is the very last character has
      // nothing after it, so eight lines with a trailing newline get no ellipsis.
      const bool more = at + 1 < text.size() || r + 1 < runs.size();
      text.resize(at);
      runs.resize(r + 1);
      if (more) text += "\u2026";
      return;
    }
  }
}

// The locale decides how month and day are written, while the time keeps a fixed 24-hour pattern.
std::string timeOf(LocalDateTime modified, const AppLocale& locale) {
  const auto at = std::chrono::time_point_cast<std::chrono::milliseconds>(modified);
  return DateFormatter::formatSkeleton("MMMd", locale, at) + DateFormatter::formatPattern(" HH:mm", locale, at);
}

}  // namespace

std::shared_ptr<const NoteItem::Style> NoteItem::Style::current(const Metrics& metrics, const AppLocale& locale) {
  auto style = std::make_shared<Style>();
  style->metrics = metrics;
  style->locale = locale;
  style->title = ZQTextStyles::textTitle18();
  // The sizes follow the text size setting: at 14 and a scale of 1 the title is 16 and the body
  // 15. The time stays at 12 times the scale.
  style->title.fontSize = (metrics.textSize + 2) * metrics.textScale;
  style->title.fontWeight = 600;
  style->title.height = 1.2;
  style->body = ZQTextStyles::textBody16();
  style->body.fontSize = (metrics.textSize + 1) * metrics.textScale;
  style->body.height = 1.8;
  style->time = ZQTextStyles::textHint14();
  style->time.fontSize = 12 * metrics.textScale;
  style->cardBg = ZQColors::getColor("cardBg");
  const std::vector<BoxShadow> shadows = BoxShadows::normalBoxShadow();
  style->shadow = shadows.empty() ? Color(0x14000000) : shadows.front().color;
  // One line in a fixed line height (the title) or in the locale's digits and month names
  // (the time) is as high whatever it says.
  const GridTextLayout::Box line{.maxLines = 1, .ellipsize = true};
  style->titleHeight =
      GridTextLayout(GridTextLayout::sharedContext(), {{" ", style->title.color}}, style->title, line).height();
  const std::string sample = timeOf(LocalDateTime{std::chrono::local_days{std::chrono::year{2024} / 12 / 28}}, locale);
  style->timeHeight =
      GridTextLayout(GridTextLayout::sharedContext(), {{sample, style->time.color}}, style->time, line).height();
  return style;
}

// Needs a non-null style. The parameter is moved from first, so the body reads style_ instead.
NoteItem::NoteItem(const NoteTable& note, double width, std::shared_ptr<const Style> style)
    : style_(std::move(style)),
      titleText_(note.nt_title.value_or("")),
      contentText_(note.nt_content.value_or("")),
      bgColorText_(note.info.bgColor),
      textColorText_(note.info.textColor),
      modified_(note.modifyTime()),
      width_(width) {
  const double u = style_->metrics.unit;
  if (!textColorText_.empty()) textColor_ = ZQColors::string2BgColor(textColorText_);
  background_ = bgColorText_.empty() ? style_->cardBg : ZQColors::string2BgColor(bgColorText_);
  // Kept at 1 px or more, since a card narrower than its two paddings would give a negative text
  // width.
  const double inner = std::max(1.0, width_ - 2 * kPadding * u);

  const Color bodyColor = textColor_.value_or(style_->body.color);
  appendRuns(MarkDown::buildTextSpan(contentText_, TextSpanStyle{.color = bodyColor.value()}), bodyColor, runs_);
  cutAfterLines(runs_, kMaxLines);
  // An empty body still gets one run, so neither the measurement nor the layout is handed an empty
  // list.
  if (runs_.empty()) runs_.push_back({"", bodyColor});
  if (const auto measured = NoteBodyMeasure::of(style_->body).height(runs_, inner, kMaxLines)) {
    bodyHeight_ = *measured;
  } else {
    // No measurement came back, so the body is laid out now. content() reads style_, width_ and
    // runs_, which are all set by this point, and empties runs_.
    bodyHeight_ = content().height();
  }
  // textHeight() reads bodyHeight_, so this comes last. At unit 1 a short note takes 10 + 100 + 6
  // + 10 = 126 px plus the time line.
  height_ = kPadding * u + textHeight() + 6 * u + style_->timeHeight + kPadding * u;
}

// The same style object is accepted by its address, which spares the field-by-field comparison. A
// missing title or body counts as equal to an empty one, as in the constructor.
bool NoteItem::shows(const NoteTable& note, double width, const Style& style) const {
  return width == width_ && (&style == style_.get() || style == *style_) &&
         note.nt_title.value_or("") == titleText_ && note.nt_content.value_or("") == contentText_ &&
         note.info.bgColor == bgColorText_ && note.info.textColor == textColorText_ &&
         note.modifyTime() == modified_;
}

double NoteItem::textHeight() const {
  const double u = style_->metrics.unit;
  // Without a title a gap of 4 units stands in its place; draw() moves down by the same amount. At
  // unit 1 a 20 px title over a 27 px body makes 47, raised to 100.
  const double title = titleText_.empty() ? 4 * u : style_->titleHeight;
  return std::max(kMinTextHeight * u, title + bodyHeight_);
}

const GridTextLayout& NoteItem::content() const {
  if (!content_) {
    // The same width as in the constructor, so that the drawn lines agree with the height already
    // settled.
    const double inner = std::max(1.0, width_ - 2 * kPadding * style_->metrics.unit);
    content_ = std::make_unique<GridTextLayout>(
        GridTextLayout::sharedContext(), runs_, style_->body,
        GridTextLayout::Box{.width = inner, .maxLines = kMaxLines, .ellipsize = true});
    // Nothing reads the runs once the layout exists, so their memory is given back; content_ being
    // set keeps this from running twice.
    runs_ = {};
  }
  return *content_;
}

const std::string& NoteItem::timeText() const {
  if (!timeText_) timeText_ = timeOf(modified_, style_->locale);
  return *timeText_;
}

const GridTextLayout* NoteItem::title() const {
  if (titleText_.empty()) return nullptr;
  if (!title_) {
    const double inner = std::max(1.0, width_ - 2 * kPadding * style_->metrics.unit);
    title_ = std::make_unique<GridTextLayout>(
        GridTextLayout::sharedContext(),
        std::vector<GridTextLayout::Run>{{titleText_, textColor_.value_or(style_->title.color)}}, style_->title,
        GridTextLayout::Box{.width = inner, .maxLines = 1, .ellipsize = true});
  }
  return title_.get();
}

const GridTextLayout& NoteItem::timeLayout() const {
  if (!time_) {
    const double inner = std::max(1.0, width_ - 2 * kPadding * style_->metrics.unit);
    // The note's own text colour is used at half strength here, to keep the time fainter than the
    // text.
    const Color color = textColor_ ? textColor_->withOpacity(0.5) : style_->time.color;
    time_ = std::make_unique<GridTextLayout>(GridTextLayout::sharedContext(),
                                             std::vector<GridTextLayout::Run>{{timeText(), color}}, style_->time,
                                             GridTextLayout::Box{.width = inner, .maxLines = 1, .ellipsize = true});
  }
  return *time_;
}

// The square sticks out by a quarter of its side at the top and right. At unit 1 a 150 px card at
// (0, 0) has it at x 135 to 155, y -5 to 15, which just fills the grid's card margin of 5. The
// card's turn is not taken into account.
GridTextLayout::Rect NoteItem::crossRect(double x, double y) const {
  const double side = kCrossSize * style_->metrics.unit;
  return {x + width_ - side * 0.75, y - side * 0.25, side, side};
}

void NoteItem::draw(cairo_t* cr, double x, double y, double angle) const {
  const double u = style_->metrics.unit;
  cairo_save(cr);
  if (angle != 0) {
    // Cairo rotates about the origin, so the card's centre is moved there, turned and moved back.
    cairo_translate(cr, x + width_ / 2, y + height_ / 2);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -(x + width_ / 2), -(y + height_ / 2));
  }
  // A soft shadow: a few widening outlines, fainter outwards.
  const Color shadow = style_->shadow;
  // Widest first: the outlines overlap, so the colour builds up towards the card. Their opacities
  // are a quarter, a third and a half of the shadow's, and each lies one unit lower than the card.
  for (int i = 3; i >= 1; --i) {
    const double grow = i * u;
    GridShapes::roundedRect(cr, x - grow, y - grow + u, width_ + 2 * grow, height_ + 2 * grow, (kRadius + i) * u);
    GridShapes::setColor(cr, shadow.withOpacity(shadow.opacity() / (i + 1)));
    cairo_fill(cr);
  }
  GridShapes::roundedRect(cr, x, y, width_, height_, kRadius * u);
  GridShapes::setColor(cr, background_);
  cairo_fill(cr);

  const double left = x + kPadding * u;
  double top = y + kPadding * u;
  if (const GridTextLayout* t = title(); t != nullptr) {
    t->draw(cr, left, top);
    top += style_->titleHeight;
  } else {
    top += 4 * u;
  }
  content().draw(cr, left, top);
  // Placed from the text height rather than from `top`, so under a short body the time still sits
  // at the card's foot.
  timeLayout().draw(cr, left, y + kPadding * u + textHeight() + 6 * u);
  cairo_restore(cr);
}

}  // namespace moravin
