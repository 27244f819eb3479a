/*
 * Builds the content of one reminder card: a row with icon, next date and repeat text, then the
 * event's text, then its modification time. Everything is computed once in the constructor and
 * written into labels as markup with its colours, so a changed event, theme or language shows only
 * on a new card. The finished column goes into the box provided by the base class, which handles
 * input and the delete badge.
 */
#include "modules/notify/views/notify_item.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <fmt/format.h>

#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/notify/views/event_tab_repeat_text.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/record_stamp.h"

namespace moravin {

std::string NotifyItem::nextText(const EventTable& event) {
  // The day comes from the nearest occurrence, but the time comes from the reminder alone. Hour 9
  // with no minute gives 09:00, and an event without a reminder gives 00:00.
  const DateTime next = RecordStamp::toDateTime(CalendarEventHelper::getNearestEventDate(event));
  const int64_t h = event.reminder ? event.reminder->h.value_or(0) : 0;
  const int64_t m = event.reminder ? event.reminder->m.value_or(0) : 0;
  return fmt::format("{} {:02d}:{:02d}", RecordStamp::dayText(next), h, m);
}

NotifyItem::NotifyItem(std::shared_ptr<EventTable> event, EventTabItemActions actions, bool wechatSubscribed)
    : EventTabItem(std::move(actions)) {
  // The event must not be null. Both the subscription and the event's own flag are needed; the
  // result is stored first because the icon below depends on it.
  wechat_ = wechatSubscribed && event->info.NOTIFYWECHAT.value_or(false);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  EditorStyle::addClass(*content, "editor-card");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(scaledPx(15));
  column->set_margin_end(scaledPx(15));
  column->set_margin_top(scaledPx(15));
  column->set_margin_bottom(scaledPx(15));
  const Color middle = ZQColors::getColor("textMiddle");
  const Color weak = ZQColors::getColor("textWeak");

  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(5));
  first->pack_start(*EditorStyle::icon(wechat_ ? "iconeWechat" : "iconvNotify", wechat_ ? 17 : 15, "textMiddle"),
                    false, false);
  auto* next = Gtk::make_managed<Gtk::Label>();
  next->set_markup(span(nextText(*event), middle, 14 * scaleFactor));
  next->set_ellipsize(Pango::ELLIPSIZE_END);
  next->set_xalign(0);
  // This label takes all the spare width, which pushes the repeat text to the right edge; it
  // therefore needs its text aligned left.
  first->pack_start(*next, true, true);
  auto* repeat = Gtk::make_managed<Gtk::Label>();
  repeat->set_markup(span(EventTabRepeatText::of(*event), weak, 13 * scaleFactor));
  repeat->set_ellipsize(Pango::ELLIPSIZE_END);
  first->pack_end(*repeat, false, false);
  column->pack_start(*first, false, false);

  auto* text = Gtk::make_managed<Gtk::Label>();
  text->set_markup(span(event->pureContent(), ZQColors::getColor("textPowerful"), 15 * scaleFactor, 600));
  text->set_line_wrap(true);
  text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // The limit works only together with wrapping and ellipsizing; a longer text ends in an ellipsis
  // on the third line.
  text->set_lines(3);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  text->set_xalign(0);
  text->set_margin_top(scaledPx(10));
  column->pack_start(*text, false, false);

  auto* modified = Gtk::make_managed<Gtk::Label>();
  const auto local = std::chrono::floor<std::chrono::milliseconds>(event->modifyTime());
  const AppLocale& locale = LanguageService::getInstance().appLocale();
  // The locale decides the order of month and day, while the time always has 24 hours; the
  // pattern's leading space separates the two.
  modified->set_markup(span(DateFormatter::formatSkeleton("MMMd", locale, local) +
                                DateFormatter::formatPattern(" HH:mm", locale, local),
                            weak, 12 * scaleFactor));
  modified->set_xalign(0);
  modified->set_margin_top(scaledPx(15));
  // Only the height gets a minimum; -1 leaves the width to the label.
  modified->set_size_request(-1, scaledPx(20));
  column->pack_start(*modified, false, false);
  content->pack_start(*column, true, true);
  // The base class looks up the box's child to draw the focus ring and takes the corner radius
  // from its style, so the styled card itself must be that child.
  box().add(*content);
  // The base constructor has already run, so this also shows a delete badge made there.
  show_all();
}

}  // namespace moravin
