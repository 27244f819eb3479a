/*
 * Turns one date's data into styled text runs, lays them out for a width and paints them with
 * cairo. The constructor builds the entries once from the item and a settings snapshot; layOut
 * then derives the geometry for a width and keeps it in laid_, which heightFor, paint and the
 * focus ring read. layOut and paint use the same paddings separately, so a spacing changed in one
 * has to change in the other. Pointer handlers share pressed_, which decides both the tint and
 * whether a release counts as a tap.
 */
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>

#include "components/common/activate_key.h"
#include "components/common/focus_ring.h"
#include "components/picker/model/color_utils.h"
#include "modules/home/views/zidevivira/grid_icons.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_colors.h"
#include "orlenta/orlenta.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/theme_state.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_string_helper.h"
#include "services/calendar/model/zqc_solar_date.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/clock.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

// The solar and lunar festivals of a date in the interface language, joined by "/".
std::string festivalOf(const ZqcSolarDate& date, const std::string& code) {
  // A failure in the engine or the name lookup costs the title only its festivals; the rest of it
  // is still built.
  try {
    const ZqcSolarDateRaw raw = date.toSolarDateRaw();
    const int language = ZIDeviviraTexts::engineLanguage(code);
    Orlenta& engine = Orlenta::shared();
    std::string solar;
    // A code that matches no enum value is treated like none, so that half stays empty when the
    // two are joined.
    const auto s = getByValue<EFestivalSolar>(engine.checkFestivalSolarWithLang(language, raw));
    if (s && *s != EFestivalSolar::none) solar = CalendarStringHelper::getSolarFestivalName(*s, code);
    std::string lunar;
    const auto l = getByValue<EFestivalLunar>(engine.checkFestivalLunarWithLang(language, raw));
    if (l && *l != EFestivalLunar::none) lunar = CalendarStringHelper::getLunarFestivalName(*l, code);
    return ZIDeviviraTexts::joinFestival(solar, lunar);
  } catch (const std::exception& e) {
    Logger::warning("grid", "festivals of {} unknown: {}", date.make(), e.what());
    return {};
  }
}

// Gives nullopt both when the date has no conversion and when the conversion throws, so listTitle
// has a single case for an unknown lunar date.
std::optional<std::string> lunarOf(const ZqcSolarDate& date, const std::string& code) {
  try {
    if (auto lunar = CalendarLunarHelper::solar2Lunar(date)) return CalendarStringHelper::getLunarName(*lunar, false, code);
  } catch (const std::exception& e) {
    Logger::warning("grid", "lunar date of {} unknown: {}", date.make(), e.what());
  }
  return std::nullopt;
}

}  // namespace

ZIDeviviraListItem::Title ZIDeviviraListItem::titleOf(const std::string& date, const Clock& clock) {
  return titleOf(date, RecordStamp::dayText(clock.now().ymd()));
}

ZIDeviviraListItem::Title ZIDeviviraListItem::titleOf(const std::string& date, std::string_view todayText) {
  const std::optional<ZqcSolarDate> solar = ZqcSolarDate::parseString(date);
  // A date that does not parse is shown as the raw text and is not marked as today.
  if (!solar) return {date, false};
  LanguageService& language = LanguageService::getInstance();
  const std::string code = language.getZQLanguageCode();
  const AppLocale locale = language.getLocale();
  const std::chrono::year_month_day ymd = solar->toYmd();
  // The parsed date is written back through dayText before the comparison, so todayText has to be
  // in that same format.
  const bool today = RecordStamp::dayText(ymd) == todayText;
  return {ZIDeviviraTexts::listTitle(DateFormatter::formatSkeleton("yMMMd", locale, ymd),
                                     DateFormatter::formatPattern("EEE", locale, ymd), lunarOf(*solar, code),
                                     festivalOf(*solar, code)),
          today};
}

// item is copied, not moved, into the delegated call: titleOf reads item.date in the same argument
// list, whose order of evaluation is unspecified. The clock is not kept, so whether the card is
// today's is settled here.
ZIDeviviraListItem::ZIDeviviraListItem(Item item, std::function<void()> onTap, const Clock& clock)
    : ZIDeviviraListItem(item, std::move(onTap), titleOf(item.date, clock), GridSettings::read()) {}

ZIDeviviraListItem::ZIDeviviraListItem(Item item, std::function<void()> onTap, Title title, GridSettings settings)
    : item_(std::move(item)), onTap_(std::move(onTap)), title_(std::move(title)), settings_(std::move(settings)) {
  // A drawing area receives these events only when it asks for them, and the handlers below depend
  // on them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
  set_name("agenda-day");
  set_can_focus(true);
  // Runs last because it reads item_ and settings_. It is not run again, so new data or settings
  // need a new card.
  buildEntries();
}

ZIDeviviraListItem::~ZIDeviviraListItem() = default;

// Builds the runs and colours that do not depend on the width, events first and then the text
// lines, with one numbering through both.
void ZIDeviviraListItem::buildEntries() {
  const GridSettings& s = settings_;
  // On a coloured card the plain text takes a colour that reads on it.
  const Color cellText =
      item_.bgColor ? readableOn(s.cellTextColor,
                                                   Color::alphaBlend(ZIDeviviraColors::listCard(s.palette, item_.bgColor),
                                                                     s.palette.cardBg.withAlpha(0xFF)))
                    : s.cellTextColor;
  int index = 0;
  for (const std::shared_ptr<EventTable>& event : item_.events) {
    // A null event takes no number and adds no entry, so later code goes by entries_ and not by
    // item_.events.
    if (!event) continue;
    MarkDown line;
    line.parse(StringUtil::trim(event->ev_content.value_or("")));
    // Completion is asked for this card's date, so an event shown on several dates can be struck
    // through on some of them only.
    const bool completed = event->info.isCompleteDate(item_.date);
    const std::optional<Color> markupColor = line.color ? std::optional<Color>(Color(*line.color)) : std::nullopt;
    const auto style = ZIDeviviraColors::eventStyle(s.palette, completed, markupColor, cellText);
    const auto run = [&](std::string text) {
      return GridTextLayout::Run{std::move(text), style.color, style.lineThrough, style.decorationColor, false};
    };
    // The colour is kept beside the runs because paint() also tints the event's icon with it.
    Entry entry{{}, style.color, std::nullopt};
    if (s.cellShowIndex) entry.runs.push_back(run(ZIDeviviraTexts::indexPrefix(index)));
    if (s.showEventIcon) {
      // This run only reserves room in the line; paint() asks the layout where the slot ended up
      // and draws the picture there.
      entry.runs.push_back(GridTextLayout::Run{.iconSlot = true});
      entry.icon = ZIDeviviraTexts::eventIcon(static_cast<int>(event->ev_type.value_or(1)),
                                              !event->ev_subs.value_or("").empty());
    }
    entry.runs.push_back(run(line.text));
    entries_.push_back(std::move(entry));
    ++index;
  }
  const TextSpanStyle base{.color = cellText.value()};
  for (const std::string& text : item_.lines) {
    const TextSpan span = MarkDown::buildSingleLine(text, base);
    // Without a colour in the markup the line takes cellText, which is already adjusted to the
    // card's background.
    Entry entry{{}, span.style.color ? Color(*span.style.color) : cellText, std::nullopt};
    // The number keeps the base style, whatever the line's own colour.
    if (s.cellShowIndex) entry.runs.push_back({ZIDeviviraTexts::indexPrefix(index), cellText});
    GridTextLayout::Run run{span.text, entry.color};
    run.lineThrough = span.style.decoration == TextDecoration::lineThrough;
    if (span.style.decorationColor) run.decorationColor = Color(*span.style.decorationColor);
    entry.runs.push_back(std::move(run));
    entries_.push_back(std::move(entry));
    ++index;
  }
}

// Computes the positions and heights that paint() and the size requests share. It is const and
// fills the mutable laid_, so a size request and a draw at the same width lay the texts out once.
void ZIDeviviraListItem::layOut(double width) const {
  // laid_ starts with a width of -1, so the first request at a real width does the work.
  if (laid_.width == width) return;
  const GridSettings& s = settings_;
  const double sc = s.scale;
  const double cts = s.calendarTextSize;
  // Starting from an empty Laid keeps the entry layouts of an earlier width from piling up in
  // front of the new ones.
  laid_ = Laid{};
  laid_.width = width;
  // The margins take 20 on each side: at scale 1 a width of 480 gives a card of 440, with 410 for
  // the title and 410 for the entry texts.
  const double cardWidth = std::max(0.0, width - 40 * sc);
  PangoContext* context = GridTextLayout::sharedContext();

  // Title row: 15 of room on every side; the star and the word for today take theirs first.
  double room = std::max(0.0, cardWidth - 30 * sc);
  double todayHeight = 0;
  if (title_.today) {
    TextStyle todayStyle = GridTextLayout::namedStyle("textBody16", cts * s.textScale);
    laid_.todayText = std::make_unique<GridTextLayout>(
        context, std::vector<GridTextLayout::Run>{{LanguageService::tr("today"), s.palette.primary}}, todayStyle,
        GridTextLayout::Box{});
    // The star's side plus a gap of 3, then the word's own width. With a star of 16 at scale 1 the
    // title loses 19 and the word.
    room = std::max(0.0, room - (cts * s.textScale + 3 * sc) - laid_.todayText->width());
    // The star counts as 2 taller than its side, matching how paint() centres it.
    todayHeight = std::max(laid_.todayText->height(), cts * s.textScale + 2 * sc);
  }
  const std::vector<GridTextLayout::Run> titleRuns{{title_.text, s.calendarTextColor}};
  // Without ellipsis the title is laid out in a default box to learn its width; with it, the title
  // is held to one line within room.
  const auto titleAt = [&](double size, bool ellipsize) {
    return std::make_unique<GridTextLayout>(
        context, titleRuns, GridTextLayout::namedStyle("textImportantNormal_Powerful16", size * s.textScale),
        ellipsize ? GridTextLayout::Box{.width = room, .maxLines = 1, .ellipsize = true} : GridTextLayout::Box{});
  };
  // fitTitle measures through the callback and returns the font size to use and whether the text
  // must still be cut.
  const ZIDeviviraTexts::Fit fit =
      ZIDeviviraTexts::fitTitle(cts, room, [&](double size) { return titleAt(size, false)->width(); });
  laid_.titleFontSize = fit.fontSize;
  laid_.title = titleAt(fit.fontSize, fit.ellipsize);
  laid_.titleRowHeight = std::max(laid_.title->height(), todayHeight) + 30 * sc;

  // Entries: the list's 5 and each entry's 10 of side room.
  const double textWidth = std::max(0.0, cardWidth - 10 * sc - 20 * sc);
  const double iconSide = s.cellTextSize * s.textScale;
  // A maxLines of 0 sets no limit, which is what full display asks for.
  const GridTextLayout::Box box{.width = textWidth, .maxLines = s.cellFullDisplay ? 0 : ZIDeviviraTexts::kMaxEntryLines};
  double listHeight = 0;
  // laid_.entries is filled in the order of entries_, since paint() uses one index for both.
  for (const Entry& entry : entries_) {
    laid_.entries.push_back(std::make_unique<GridTextLayout>(context, entry.runs,
                                                             GridTextLayout::namedStyle("textCell12", s.cellTextSize * s.textScale),
                                                             box, GridTextLayout::Icon{iconSide + 2 * sc, iconSide}));
    // The 6 equals the 1 + 2 above and the 2 + 1 below that paint() steps over around each text.
    listHeight += laid_.entries.back()->height() + 4 * sc + 2 * sc;
  }
  // 10 above the first entry and 10 below the last; a card without entries ends at its divider.
  if (!entries_.empty()) listHeight += 20 * sc;
  const double cardHeight = laid_.titleRowHeight + 0.5 + listHeight;
  // At scale 1, a title row of 50 with two entries of 18 gives 50 + 0.5 + 48 + 20 = 118.5 for the
  // card and 138.5 with the margins.
  laid_.height = cardHeight + 20 * sc;
}

double ZIDeviviraListItem::heightFor(double width) const {
  layOut(width);
  return laid_.height;
}

// Lays out first if the width is new, so it can also be called without a size request before it.
void ZIDeviviraListItem::paint(cairo_t* cr, double width) const {
  layOut(width);
  const GridSettings& s = settings_;
  const double sc = s.scale;
  const double cts = s.calendarTextSize;
  const double x = 20 * sc;
  const double y = 10 * sc;
  const double w = std::max(0.0, width - 40 * sc);
  const double h = laid_.height - 20 * sc;
  const double radius = 15 * sc;

  // The card's shadow ("normalShadow", offset (0, 4), blur 10), in a few soft layers.
  GridShapes::softShadow(cr, x, y, w, h, radius, ZQColors::resolve("normalShadow", s.palette.dark, 1), 4 * sc, 10 * sc);

  // The clip holds until the restore at the end, so the background, the strip for today and the
  // pressed tint all stop at the rounded corners. The shadow is drawn before it because it falls
  // outside the card.
  cairo_save(cr);
  GridShapes::roundedRect(cr, x, y, w, h, radius);
  cairo_clip(cr);
  GridShapes::setColor(cr, ZIDeviviraColors::listCard(s.palette, item_.bgColor));
  cairo_paint(cr);

  if (title_.today) {
    // A bar with rounded top corners, cut so only its top 4 show along the card's edge.
    cairo_save(cr);
    // Shows 10 - 6 = 4 of the bar's height. The inner save and restore drop this clip again while
    // the card's own stays.
    cairo_rectangle(cr, x + 2 * sc, y, w - 4 * sc, 10 * sc - 6 * sc);
    cairo_clip(cr);
    GridShapes::topRoundedRect(cr, x + 2 * sc, y, w - 4 * sc, 10 * sc, 25 * sc);
    GridShapes::setColor(cr, s.palette.primary);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  // Title row, its parts centred on one line.
  const double rowTop = y + 15 * sc;
  // Taking off the padding leaves the height of the tallest part, within which the title, star and
  // word are centred.
  const double rowInner = laid_.titleRowHeight - 30 * sc;
  const GridTextLayout& title = *laid_.title;
  title.draw(cr, x + 15 * sc, rowTop + (rowInner - title.height()) / 2);
  if (title_.today && laid_.todayText) {
    const double starSide = cts * s.textScale;
    double tx = x + 15 * sc + title.width();
    const auto star = GridIcons::get("iconStar", true, static_cast<int>(std::lround(starSide)),
                                     static_cast<int>(std::lround(starSide)), s.palette.primary, s.palette.dark);
    if (star) {
      const double starY = rowTop + (rowInner - (star->get_height() + 2 * sc)) / 2;
      GridIcons::paint(cr, star, std::round(tx), std::round(starY));
    }
    // The position moves on even when there was no star picture, so the word stays where layOut
    // reserved room for it.
    tx += starSide + 3 * sc;
    laid_.todayText->draw(cr, tx, rowTop + (rowInner - laid_.todayText->height()) / 2);
  }

  // Divider, inset 15 on each side.
  const double dividerY = y + laid_.titleRowHeight;
  // The 0.5 is not scaled, and layOut adds the same unscaled 0.5 to the height.
  cairo_rectangle(cr, x + 15 * sc, dividerY, std::max(0.0, w - 30 * sc), 0.5);
  GridShapes::setColor(cr, ZIDeviviraColors::listDivider(s.palette, item_.bgColor));
  cairo_fill(cr);

  double ey = dividerY + 0.5 + 10 * sc;
  // 5 for the list and 10 for the entry; the same on the right makes the 30 that layOut takes off
  // the text width.
  const double textX = x + 5 * sc + 10 * sc;
  const double iconSide = s.cellTextSize * s.textScale;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const GridTextLayout& text = *laid_.entries[i];
    ey += 1 * sc + 2 * sc;
    text.draw(cr, textX, ey);
    if (entries_[i].icon) {
      // The layout may report no slot, and then the icon is left out.
      if (auto slot = text.iconRect()) {
        const int px = static_cast<int>(std::lround(iconSide));
        // Takes the entry's colour, so the icon matches the event's text, completed or coloured by
        // markup.
        const auto picture = GridIcons::get(entries_[i].icon->key, entries_[i].icon->svg, px, px, entries_[i].color,
                                            s.palette.dark);
        GridIcons::paint(cr, picture, std::round(textX + slot->x), std::round(ey + slot->y));
      }
    }
    ey += text.height() + 2 * sc + 1 * sc;
  }

  // Painted last, over the texts, and within the card's clip; it lightens a dark theme and darkens
  // a light one.
  if (pressed_) {
    GridShapes::setColor(cr, Color(s.palette.dark ? 0x14FFFFFF : 0x0F000000));
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

// GTK then settles the width first and asks for the height at that width, which wrapped text
// needs.
Gtk::SizeRequestMode ZIDeviviraListItem::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void ZIDeviviraListItem::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = static_cast<int>(std::ceil(120 * settings_.scale));
  natural = static_cast<int>(std::ceil(480 * settings_.scale));
}

void ZIDeviviraListItem::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Rounded up so the last fraction of the card is not cut: 138.5 requests 139. The list estimate
  // rounds the same way.
  minimum = natural = static_cast<int>(std::ceil(heightFor(width)));
}

// Answers a height request that comes without a width by using the natural width. This replaces
// the kept layout, and the next paint() at another width makes its own.
void ZIDeviviraListItem::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minWidth = 0;
  int natWidth = 0;
  get_preferred_width_vfunc(minWidth, natWidth);
  get_preferred_height_for_width_vfunc(natWidth, minimum, natural);
}

bool ZIDeviviraListItem::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Has to come before the focus ring, which reads the laid_.height that paint() brings up to date
  // for the allocated width.
  paint(cr->cobj(), get_allocated_width());
  if (has_visible_focus()) {
    // Along the card that paint() draws inside the margins.
    const double sc = settings_.scale;
    FocusRing::paint(cr, 20 * sc, 10 * sc, std::max(0.0, get_allocated_width() - 40 * sc), laid_.height - 20 * sc,
                     15 * sc);
  }
  return true;
}

bool ZIDeviviraListItem::on_key_press_event(GdkEventKey* event) {
  // The default mask leaves out Caps Lock, so that lock does not stop Enter or Space from working,
  // while a key held with Ctrl, Shift or Alt goes to the base class.
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods != 0 || !isActivateKey(event->keyval)) return Gtk::DrawingArea::on_key_press_event(event);
  if (onTap_) onTap_();
  return true;
}

bool ZIDeviviraListItem::on_button_press_event(GdkEventButton* event) {
  // GDK reports a double click as an extra event of another type besides the two plain presses;
  // only the plain ones count.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  pressed_ = true;
  queue_draw();
  return true;
}

bool ZIDeviviraListItem::on_button_release_event(GdkEventButton* event) {
  // A release without a press still pending is ignored, which includes one whose press was
  // cancelled by the pointer leaving.
  if (event->button != 1 || !pressed_) return false;
  // Cleared before the callback runs, so the card is not left tinted while the tap is handled.
  pressed_ = false;
  queue_draw();
  // The pointer stays grabbed during a press, so a release can arrive from outside the widget. The
  // test covers the whole allocation, margins included.
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                      event->y < get_allocated_height();
  if (inside && onTap_) onTap_();
  return true;
}

// Leaving cancels the press, and coming back with the button still down does not restore it.
// Returning false lets the event go on to other handlers.
bool ZIDeviviraListItem::on_leave_notify_event(GdkEventCrossing*) {
  if (pressed_) {
    pressed_ = false;
    queue_draw();
  }
  return false;
}

}  // namespace moravin
