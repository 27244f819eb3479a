/*
 * Gathers the content of three sample cards and draws them. The current...() functions read the
 * clock, language, theme and settings into plain structs, and the matching paint() overload draws
 * from such a struct. Each paint() saves the Cairo state, lets box() draw the shadow and
 * background, works inside the clip that box() leaves, and restores the state at the end. Texts
 * are laid out before they are placed, because their measured heights and widths position their
 * neighbours.
 */
#include "modules/mine/views/preview_card_painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/mine/views/preview_grid_painter.h"
#include "modules/mine/views/rules/widget_preview_rules.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/calendar_config_service.h"
#include "utils/date_util/clock.h"

namespace moravin {

namespace {

constexpr double kSide = WidgetPreviewRules::kSmallBoxSide;
constexpr double kPadding = 12;
constexpr double kCountdownRadius = 20;
constexpr Color kWhite{0xFFFFFFFF};

// Formats today's date by the system clock in the current app locale, so a preview drawn after
// midnight shows the new day.
std::string todayText(const char* skeleton) {
  return DateFormatter::formatSkeleton(skeleton, LanguageService::getInstance().getLocale(),
                                       Clock::system().now().ymd());
}

// Without `lineHeight` the named style keeps its own line height.
TextStyle styleAt(const char* name, double size, std::optional<double> lineHeight = std::nullopt, int weight = 0) {
  TextStyle style = GridTextLayout::namedStyle(name, size, weight);
  if (lineHeight) style.height = lineHeight;
  return style;
}

// One line cut with an ellipsis at `width`.
GridTextLayout line(const std::string& text, Color color, const TextStyle& style, double width, bool center = false) {
  // Callers subtract other widths from the box, which can go below zero when a neighbour is wide;
  // such a width becomes 0.
  return GridTextLayout(GridTextLayout::sharedContext(), {{text, color}}, style,
                        {.width = std::max(0.0, width), .maxLines = 1, .ellipsize = true, .center = center});
}

// The box with its shadow, left clipped to the box.
void box(cairo_t* cr, double radius, Color fill, bool dark) {
  // The shadow lies outside the box, so it must be drawn before the clip below, which would cut it
  // off.
  PreviewGridPainter::paintShadow(cr, kSide, kSide, radius, dark);
  GridShapes::roundedRect(cr, 0, 0, kSide, kSide, radius);
  cairo_clip(cr);
  GridShapes::setColor(cr, fill);
  cairo_paint(cr);
}

}  // namespace

PreviewCardPainter::Today PreviewCardPainter::currentToday(Color background, Color text, double opacity) {
  Today in{background, text, opacity, todayText("MMMd"), LanguageService::tr("widgetTodayContent")};
  // Without a config service the struct's default of 14 stays.
  if (const CalendarConfigService* config = CalendarConfigService::maybe()) in.cellTextSize = config->cellTextSize();
  in.dark = ThemeService::getInstance().isDarkMode();
  return in;
}

PreviewCardPainter::Countdown PreviewCardPainter::currentCountdown(std::string imageKey, std::string title,
                                                                   Color titleColor) {
  return Countdown{std::move(imageKey),
                   std::move(title),
                   titleColor,
                   todayText("yMMMd"),
                   LanguageService::tr("countdownLeft"),
                   LanguageService::tr("countdownDays"),
                   ZQColors::getColor("scaffoldBg"),
                   ThemeService::getInstance().isDarkMode()};
}

PreviewCardPainter::CountdownList PreviewCardPainter::currentCountdownList() {
  CountdownList in;
  // The names are translated, but the numbers are fixed samples and are not computed from any
  // date.
  in.rows = {{{LanguageService::tr("widgetCdBirthday"), "7", ZQColors::getColor("cdtextBirthday")},
              {LanguageService::tr("widgetCdExam"), "38", ZQColors::getColor("cdtextExam")},
              {LanguageService::tr("widgetCdFestival"), "77", ZQColors::getColor("cdtextFestival")},
              {LanguageService::tr("widgetCdMemorial"), "126", ZQColors::getColor("cdtextMemorial")}}};
  in.scaffoldBg = ZQColors::getColor("scaffoldBg");
  in.cardBg = ZQColors::getColor("cardBg");
  in.label = ZQColors::getColor("bodyText");
  in.dark = ThemeService::getInstance().isDarkMode();
  return in;
}

void PreviewCardPainter::paint(cairo_t* cr, const Today& in) {
  cairo_save(cr);
  // Only the background takes the opacity; the text and the icon keep their own.
  box(cr, WidgetPreviewRules::kBoxRadius, in.background.withOpacity(in.opacity), in.dark);
  constexpr double kIcon = 16;
  // The date gets what the paddings, the icon and a gap of 4 leave: 150 - 24 - 16 - 4 = 106.
  const GridTextLayout date = line(in.date, in.text, styleAt("textTitle18", 14), kSide - 2 * kPadding - kIcon - 4);
  // The row is at least as high as the icon, even when no icon is found, so the sample text below
  // does not move up.
  const double firstLine = std::max(date.height(), kIcon);
  date.draw(cr, kPadding, kPadding + (firstLine - date.height()) / 2);
  if (const auto icon = GridIcons::get("iconvSetting", true, static_cast<int>(kIcon), static_cast<int>(kIcon), in.text,
                                       in.dark)) {
    GridIcons::paint(cr, icon, std::round(kSide - kPadding - icon->get_width()),
                     std::round(kPadding + (firstLine - icon->get_height()) / 2));
  }
  // The sample fills the rest and is cut at the box's bottom: the clip does the cutting.
  const GridTextLayout content(GridTextLayout::sharedContext(), {{in.content, in.text}},
                               styleAt("textSubtitle12", in.cellTextSize, 1.7), {.width = kSide - 2 * kPadding});
  // The text starts 5 below the first row, whichever of date and icon made that row higher.
  content.draw(cr, kPadding, kPadding + firstLine + 5);
  cairo_restore(cr);
}

void PreviewCardPainter::paint(cairo_t* cr, const Countdown& in) {
  cairo_save(cr);
  box(cr, kCountdownRadius, in.scaffoldBg, in.dark);
  const int side = static_cast<int>(kSide);
  if (const auto picture = GridIcons::get(in.imageKey, true, side, side, std::nullopt, in.dark)) {
    // Cover the box: scale the fitted picture up until it fills both sides.
    const double scale = std::max(kSide / picture->get_width(), kSide / picture->get_height());
    // The larger ratio wins, so one side fits and the other overflows into the clip. A picture of
    // 150 x 100 gives ratios 1 and 1.5; at 1.5 it becomes 225 x 150.
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    // Positions are in scaled units, hence the division: in the example 150 / 1.5 = 100, so x =
    // (100 - 150) / 2 = -25, which is 37.5 cut off at each side.
    GridIcons::paint(cr, picture, (kSide / scale - picture->get_width()) / 2,
                     (kSide / scale - picture->get_height()) / 2);
    cairo_restore(cr);
  }
  const double width = kSide - 2 * kPadding;
  const GridTextLayout title = line(in.title, in.titleColor, styleAt("textTitle18", 18), width);
  title.draw(cr, kPadding, kPadding);
  const GridTextLayout date = line(in.date, in.titleColor, styleAt("textSubtitle12", 13), width);
  // The date hangs directly under the title by the title's measured height.
  date.draw(cr, kPadding, kPadding + title.height());

  // From the bottom up: the count with its unit, and the (blank) line above it.
  const GridTextLayout count(GridTextLayout::sharedContext(), {{kSampleDays, in.titleColor}},
                             styleAt("textTitle18", 38, 1.0), {.maxLines = 1});
  // The unit gets what the count leaves of the 126 wide column, so a long translation is cut at
  // the padding.
  const GridTextLayout days = line(in.days, in.titleColor, styleAt("textSubtitle12", 14), width - count.width());
  // The count's bottom rests on the lower padding: with a height of 38 its top is at 150 - 12 - 38
  // = 100.
  const double countTop = kSide - kPadding - count.height();
  count.draw(cr, kPadding, countTop);
  // The unit ends 4 above the count's bottom, whatever its own height.
  days.draw(cr, kPadding + count.width(), countTop + count.height() - days.height() - 4);
  // An empty text is replaced by a space before layout. The line is placed upward from the count,
  // so its height never shifts the count.
  const GridTextLayout left = line(in.left.empty() ? " " : in.left, in.titleColor, styleAt("textSubtitle12", 12), width);
  left.draw(cr, kPadding, countTop - left.height());
  cairo_restore(cr);
}

void PreviewCardPainter::paint(cairo_t* cr, const CountdownList& in) {
  cairo_save(cr);
  box(cr, kCountdownRadius, in.scaffoldBg, in.dark);
  constexpr double kRowHeight = 30;
  constexpr double kGap = 5;
  constexpr double kFirst = 7.5;
  constexpr double kBadgeWidth = 46;
  constexpr double kRadius = 10;
  const Color shadow = ZQColors::resolve("normalShadow", in.dark, 1);  // the theme's normal shadow
  // Four rows of 30 with three gaps of 5 take 135 of 150, and the first offset of 7.5 halves the
  // rest: the rows start at 7.5, 42.5, 77.5 and 112.5, and the last ends at 142.5.
  for (std::size_t i = 0; i < in.rows.size(); ++i) {
    const ListRow& row = in.rows[i];
    const double y = kFirst + static_cast<double>(i) * (kRowHeight + kGap);
    GridShapes::softShadow(cr, 0, y, kSide, kRowHeight, kRadius, shadow, 4, 10);
    GridShapes::roundedRect(cr, 0, y, kSide, kRowHeight, kRadius);
    GridShapes::setColor(cr, in.cardBg);
    cairo_fill(cr);
    // The badge: only its right corners are rounded.
    const double bx = kSide - kBadgeWidth;
    // The path starts at the badge's upper left, at x = 150 - 46 = 104, and runs clockwise. It
    // lies on the card already filled, so its rounded right corners must use the same radius as
    // the card's.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, bx, y);
    cairo_arc(cr, kSide - kRadius, y + kRadius, kRadius, -M_PI / 2, 0);
    cairo_arc(cr, kSide - kRadius, y + kRowHeight - kRadius, kRadius, 0, M_PI / 2);
    cairo_line_to(cr, bx, y + kRowHeight);
    cairo_close_path(cr);
    GridShapes::setColor(cr, row.badge);
    cairo_fill(cr);
    const GridTextLayout label =
        line(row.label, in.label, styleAt("textBody16", 12), bx - 2 * kPadding + 4);
    // The label starts at 10 and is 104 - 24 + 4 = 84 wide, so it ends at 94, clear of the badge
    // by 10.
    label.draw(cr, kPadding - 2, y + (kRowHeight - label.height()) / 2);
    // The number is centred across the badge by the layout, so it is drawn at the badge's left
    // edge without an offset.
    const GridTextLayout number = line(row.number, kWhite, styleAt("textBody16", 12, std::nullopt, 700), kBadgeWidth,
                                       true);
    number.draw(cr, bx, y + (kRowHeight - number.height()) / 2);
  }
  cairo_restore(cr);
}

}  // namespace moravin
