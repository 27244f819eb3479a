/*
 * Turns one event into a finished card. The constructor works out the next occurrence, the
 * countdown kind and the day count once, from the `now` it is given, and builds the labels from
 * them, so a card does not change its texts later. The kind's name selects the card colour, the
 * text colour and the picture. Only the picture is left for later: it is rendered at the first
 * draw, when the height is known, and kept for the draws that follow.
 */
#include "modules/countdown/views/countdown_item.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <fmt/format.h>

#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/notify/views/event_tab_repeat_text.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/countdown_helper.h"
#include "services/calendar/record_stamp.h"
#include "utils/date_util/date_time_util.h"

namespace moravin {

namespace {

// The returned word is the tail of resource names, so it must match them letter for letter: exam
// gives "cdbgExam", "cdtextExam" and "bgcdExam".
const char* suffix(ECountdownType t) {
  switch (t) {
    case ECountdownType::custom: return "Custom";
    case ECountdownType::birthday: return "Birthday";
    case ECountdownType::memorial: return "Memorial";
    case ECountdownType::festival: return "Festival";
    case ECountdownType::exam: return "Exam";
  }
  // Reached only by a value outside the cases above. Without a default label the compiler can
  // still warn about a kind that is not listed.
  return "Birthday";
}

}  // namespace

ECountdownType CountdownItem::kindOf(const EventTable& event) {
  // A missing type is read as 2, while a stored number that getByValue does not know falls back to
  // birthday on the next line, so a card always has a kind to draw.
  const auto type = CountdownHelper::getByValue(event.info.COUNTDOWNTYPE.value_or(2));
  return type.value_or(ECountdownType::birthday);
}

CountdownItem::DayCount CountdownItem::dayCount(const DateTime& nearest, const DateTime& now) {
  DayCount count;
  count.days = DateTimeUtil::getDaysDifference(nearest, now);
  // The prefix needs both a moment that has come and a day count other than 0. An event of this
  // morning seen in the evening, with a difference of 0 days, therefore shows a plain 0 and not
  // "passed".
  if (!now.isBefore(nearest) && count.days != 0) count.prefix = LanguageService::tr("countdownPassed");
  return count;
}

CountdownItem::CountdownItem(std::shared_ptr<EventTable> event, EventTabItemActions actions, const DateTime& now)
    : EventTabItem(std::move(actions)) {
  const DateTime nearest = RecordStamp::toDateTime(CalendarEventHelper::getNearestEventDate(*event));
  const ECountdownType kind = kindOf(*event);
  const std::string name = suffix(kind);
  const Color card = ZQColors::getColor("cdbg" + name);
  const Color text = ZQColors::getColor("cdtext" + name);
  const Color powerful = ZQColors::getColor("textPowerful");
  auto css = Gtk::CssProvider::create();
  // The provider is attached to this box's own style context, so cards of different kinds can
  // share the class name and still keep their own colours.
  css->load_from_data(fmt::format("box.countdown-card {{ background-color: {}; border-radius: {}px; }}", card.toCss(),
                                  scaledPx(15)));
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->get_style_context()->add_class("countdown-card");
  content->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  EditorStyle::addClass(*content, "normalBoxShadow");

  // Drawn before its children, so the picture lies under the texts and over the colour.
  auto* layer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  backgroundPath_ = ZQImages::getImgPath("bgcd" + name, ImageFormat::svg);
  // The last argument, false, connects the handler ahead of the widget's default one, which draws
  // the children.
  layer->signal_draw().connect(
      [this, layer](const Cairo::RefPtr<Cairo::Context>& cr) { return drawBackground(cr, layer->get_allocated_width(),
                                                                                    layer->get_allocated_height()); },
      false);
  // The margins sit on this inner column and not on `layer`, so the layer keeps the full size of
  // the card and the picture is measured against the card's edges.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(scaledPx(15));
  column->set_margin_end(scaledPx(15));
  column->set_margin_top(scaledPx(15));
  column->set_margin_bottom(scaledPx(15));
  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_markup(span(event->lineText(), powerful, 16 * scaleFactor, 600));
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  first->pack_start(*title, true, true);
  auto* repeat = Gtk::make_managed<Gtk::Label>();
  repeat->set_markup(span(EventTabRepeatText::of(*event), powerful.withOpacity(0.35), 14 * scaleFactor));
  repeat->set_ellipsize(Pango::ELLIPSIZE_END);
  first->pack_end(*repeat, false, false);
  column->pack_start(*first, false, false);

  auto* second = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  second->set_margin_top(scaledPx(30));
  const DayCount count = dayCount(nearest, now);
  // The same three runs as in the label below, joined without markup.
  countText_ = count.prefix + std::to_string(count.days) + LanguageService::tr("countdownDays");
  auto* days = Gtk::make_managed<Gtk::Label>();
  days->set_markup(span(count.prefix, text, 12 * scaleFactor) + span(std::to_string(count.days), text, 24 * scaleFactor, 600) +
                   span(LanguageService::tr("countdownDays"), text, 12 * scaleFactor));
  days->set_xalign(0);
  second->pack_start(*days, true, true);
  auto* date = Gtk::make_managed<Gtk::Label>();
  // Flooring rounds towards the past for dates before 1970 too, so dropping the fraction cannot
  // push a time just before midnight into the next day.
  const auto local = std::chrono::floor<std::chrono::milliseconds>(RecordStamp::toLocalDateTime(nearest));
  date->set_markup(span(DateFormatter::formatSkeleton("yMMMd", LanguageService::getInstance().appLocale(), local),
                          powerful.withOpacity(0.4), 12 * scaleFactor));
  date->set_valign(Gtk::ALIGN_END);
  second->pack_end(*date, false, false);
  column->pack_start(*second, false, false);
  layer->pack_start(*column, true, true);
  content->pack_start(*layer, true, true);
  box().add(*content);
  show_all();
}

bool CountdownItem::drawBackground(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  // Without a height there is no size to render the picture at.
  if (height <= 0) return false;
  // Only the height is compared: a change of width moves the picture but does not render it again.
  if (!background_ || background_->get_height() != height) {
    background_ = ZQImageLoader::render(backgroundPath_, -1, height);
    // The card then shows its plain colour, and the next draw tries again because background_ is
    // still empty.
    if (!background_) return false;
  }
  // With a card 800 wide, a picture 200 wide and scaledPx(110) giving 110, x is 490 and the
  // picture ends at 690. On a card 250 wide x is -60, so the picture's left part is cut off.
  const double x = width - scaledPx(110) - background_->get_width();
  Gdk::Cairo::set_source_pixbuf(cr, background_, x, 0);
  cr->paint();
  return false;  // the texts draw on top
}

}  // namespace moravin
