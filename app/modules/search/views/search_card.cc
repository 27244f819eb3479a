/*
 * Turns a record's content into a laid-out card and draws it with cairo. heightFor() and paint()
 * both go through layOut(), which keeps one layout in laid_ and reuses it while width and style
 * stay equal. A changed record does not show in that key, so invalidate() has to be called for it.
 * estimate() works from the content alone and leaves laid_ untouched.
 */
#include "modules/search/views/search_card.h"

#include <algorithm>
#include <cmath>

#include "init/constants.h"
#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/search/controllers/search_text.h"
#include "res/theme/box_shadows.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

// One finished layout with the width and style it was made for. The content is kept too, so
// paint() uses the icon and colour that belong to the measured text. cardHeight leaves out the gap
// between cards.
struct SearchCard::Laid {
  double width = -1;
  Style style;
  Content content;
  std::optional<std::string> dateText;
  std::unique_ptr<GridTextLayout> body;
  std::unique_ptr<GridTextLayout> date;
  double cardHeight = 0;
};

SearchCard::Style SearchCard::Style::current() {
  Style s;
  const CalendarConfigService* config = CalendarConfigService::maybe();
  s.textColor = config != nullptr ? config->cellTextColor() : ZQColors::getColor("textCalendar");
  s.fontSize = ((config != nullptr ? config->cellTextSize() : 14) + 2) * ThemeCss::textScale();
  s.scale = scaleFactor;
  s.dark = ThemeService::getInstance().isDarkMode();
  s.cardBg = ZQColors::getColor("cardBg");
  const auto shadows = BoxShadows::normalBoxShadow();
  s.normalShadow = shadows.empty() ? Color(0x14000000) : shadows.front().color;
  s.hintText = ZQColors::getColor("hintText");
  s.iconColor = ZQColors::getColor("textMiddle");
  return s;
}

SearchCard::SearchCard(std::string query, std::function<void()> onTap)
    : query_(std::move(query)), onTap_(std::move(onTap)) {}

// Defined here because Laid is complete only in this file, and destroying the unique_ptr needs the
// complete type.
SearchCard::~SearchCard() = default;

void SearchCard::invalidate() { laid_.reset(); }

void SearchCard::tap() const {
  if (onTap_) onTap_();
}

// Flattens the span tree in reading order, a span's own text before its children. A line "Buy tea"
// with another line after it and "tea" searched gives the runs "Buy ", "tea" with the mark
// background, and the line break.
std::vector<GridTextLayout::Run> SearchCard::bodyRuns(const Style& style) const {
  std::vector<GridTextLayout::Run> runs;
  const auto add = [&](const auto& self, const TextSpan& span) -> void {
    if (!span.text.empty()) {
      GridTextLayout::Run run{span.text, span.style.color ? Color(*span.style.color) : style.textColor};
      run.lineThrough = span.style.decoration == TextDecoration::lineThrough;
      if (span.style.decorationColor) run.decorationColor = Color(*span.style.decorationColor);
      if (span.style.background) run.background = Color(*span.style.background);
      runs.push_back(std::move(run));
    }
    for (const TextSpan& child : span.children) self(self, child);
  };
  add(add, SearchText::buildTextSpans(content().body, TextSpanStyle{.color = style.textColor.value()}, query_));
  return runs;
}

void SearchCard::layOut(double width, const Style& style) {
  if (laid_ && laid_->width == width && laid_->style == style) return;
  auto laid = std::make_unique<Laid>();
  laid->width = width;
  laid->style = style;
  laid->content = content();
  if (laid->content.hasDate) laid->dateText = date();
  const double sc = style.scale;
  const double iconRoom = laid->content.icon ? style.fontSize + 6 * sc : 0;
  // At width 400, scale 1 and font size 16 with an icon: 400 - 30 - 24 - 22 = 324. The lower bound
  // keeps the width positive in a very narrow list.
  const double textWidth = std::max(1.0, width - 2 * kSideMargin * sc - 2 * kPadX * sc - iconRoom);
  TextStyle bodyStyle = GridTextLayout::namedStyle("textBody16", style.fontSize);
  bodyStyle.height = kLineHeight;
  PangoContext* context = GridTextLayout::sharedContext();
  laid->body = std::make_unique<GridTextLayout>(context, bodyRuns(style), bodyStyle, GridTextLayout::Box{.width = textWidth});
  double height = laid->body->height();
  // hasDate alone adds no line: date() may still return nothing, and then no height is added.
  if (laid->dateText) {
    const TextStyle dateStyle = GridTextLayout::namedStyle("textHint14", kDateSize * ThemeCss::textScale());
    laid->date = std::make_unique<GridTextLayout>(
        context, std::vector<GridTextLayout::Run>{{*laid->dateText, style.hintText}}, dateStyle,
        GridTextLayout::Box{.width = textWidth});
    height += 4 * sc + laid->date->height();
  }
  laid->cardHeight = height + 2 * kPadY * sc;
  laid_ = std::move(laid);
}

double SearchCard::heightFor(double width, const Style& style) {
  layOut(width, style);
  return laid_->cardHeight + kGap * style.scale;
}

// At font size 16 and both scales 1, one line gives 28.8 + 20 + 12 = 60.8, and a date line adds 4
// + 18. Wrapped lines are not counted, so the real height can be larger.
double SearchCard::estimate(const Style& style) const {
  const Content c = content();
  const double lines = 1 + static_cast<double>(std::count(c.body.begin(), c.body.end(), '\n'));
  double height = lines * style.fontSize * kLineHeight + 2 * kPadY * style.scale;
  if (c.hasDate) height += 4 * style.scale + kDateSize * 1.5 * ThemeCss::textScale();
  return height + kGap * style.scale;
}

void SearchCard::paint(cairo_t* cr, double width, const Style& style) {
  layOut(width, style);
  const Laid& l = *laid_;
  const double sc = style.scale;
  const double x = kSideMargin * sc;
  // Half the gap lies above the card; heightFor() counts the full gap, so the other half stays
  // free below.
  const double y = kGap * sc / 2;
  const double w = std::max(0.0, width - 2 * x);
  const double h = l.cardHeight;
  const double radius = kRadius * sc;
  const Color card = l.content.cardColor.value_or(style.cardBg);
  const Color shadow = l.content.cardColor ? card.withOpacity(0.2) : style.normalShadow;

  // The shadow (offset (0, 4), blur 10) in a few soft layers.
  constexpr int kShadowLayers = 5;
  // Drawn from the widest layer (spread 5 at scale 1) to the narrowest (spread 1), each with a
  // fifth of the alpha, so the shadow grows denser towards the card.
  for (int i = kShadowLayers; i >= 1; --i) {
    const double spread = 10 * sc * i / kShadowLayers / 2;
    GridShapes::roundedRect(cr, x - spread, y + 4 * sc - spread, w + 2 * spread, h + 2 * spread, radius + spread);
    GridShapes::setColor(cr, shadow.withAlpha(shadow.alpha() / kShadowLayers));
    cairo_fill(cr);
  }
  GridShapes::roundedRect(cr, x, y, w, h, radius);
  GridShapes::setColor(cr, card);
  cairo_fill(cr);

  double textX = x + kPadX * sc;
  const double textY = y + kPadY * sc;
  if (l.content.icon) {
    const int side = static_cast<int>(std::lround(style.fontSize));
    const auto picture = GridIcons::get(*l.content.icon, true, side, side, style.iconColor, style.dark);
    if (picture) {
      // Centred on the first line, whose height is the row's line height.
      const double lineHeight = style.fontSize * kLineHeight;
      GridIcons::paint(cr, picture, std::round(textX), std::round(textY + (lineHeight - side) / 2));
    }
    // Moved on even when no picture was found, because layOut() already narrowed the text by this
    // room.
    textX += style.fontSize + 6 * sc;
  }
  l.body->draw(cr, textX, textY);
  if (l.date) l.date->draw(cr, textX, textY + l.body->height() + 4 * sc);
}

}  // namespace moravin
