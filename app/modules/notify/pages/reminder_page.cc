/*
 * Shows the current time over a reminder's text and keeps both in step with the clock, the theme
 * and the language. The constructor stacks three layers: the painted background, the scrolling
 * column and the close button. Fonts, colours and translated texts are set in restyle, which runs
 * once at the end of construction and again on a theme or language signal; a clock change runs
 * only showTime, which replaces two texts and leaves their attributes alone. The two draw handlers
 * keep no state: they read the theme, and the ring also the monotonic clock, each time they paint.
 */
#include "modules/notify/pages/reminder_page.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/usermodel/record_clock.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

// Fixed colours, so the clock, the date and the uncoloured parts of the text look the same in
// light and dark themes.
constexpr std::uint32_t kClockColor = 0xFF3D3D3C;
constexpr std::uint32_t kDateColor = 0xFF1B1B1B;

// Widens 8 bits to Pango's 16 so that both ends match: 0 stays 0 and 255 * 257 = 65535.
guint16 channel(int c) { return static_cast<guint16>(c * 257); }

// The range counts UTF-8 bytes, not characters, with the end excluded; the defaults cover the
// whole label.
void insertColor(Pango::AttrList& attrs, Color c, unsigned start = 0, unsigned end = G_MAXUINT) {
  auto color = Pango::Attribute::create_attr_foreground(channel(c.red()), channel(c.green()), channel(c.blue()));
  color.set_start_index(start);
  color.set_end_index(end);
  attrs.insert(color);
}

// Family, size (scaled like all text), weight and colour of a style on a whole label.
Pango::AttrList styleAttrs(const TextStyle& style, Color color, double size, int weight) {
  Pango::AttrList attrs;
  auto family = Pango::Attribute::create_attr_family(style.fontFamily);
  attrs.insert(family);
  // Pango takes font sizes in 1/1024 point: 36 at a text scale of 1 becomes 36864.
  auto sized = Pango::Attribute::create_attr_size(static_cast<int>(size * Constants::textScaler() * PANGO_SCALE));
  attrs.insert(sized);
  auto weighted = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
  attrs.insert(weighted);
  insertColor(attrs, color);
  return attrs;
}

// A marked-up line's runs flattened into one text with their colours and strike-throughs.
void appendSpan(const TextSpan& span, std::string& text, Pango::AttrList& attrs) {
  // The text's byte length is the index Pango needs. With "ab" already in the text, a span "cd"
  // with a child "e" covers bytes 2 to 5 and the child 4 to 5, so a span's colour or
  // strike-through reaches over its children too. The end is known only after the children are
  // appended.
  const unsigned start = static_cast<unsigned>(text.size());
  text += span.text;
  for (const TextSpan& child : span.children) appendSpan(child, text, attrs);
  const unsigned end = static_cast<unsigned>(text.size());
  // An empty span would only add attributes over nothing.
  if (start == end) return;
  if (span.style.color) insertColor(attrs, Color(*span.style.color), start, end);
  if (span.style.decoration == TextDecoration::lineThrough) {
    auto strike = Pango::Attribute::create_attr_strikethrough(true);
    strike.set_start_index(start);
    strike.set_end_index(end);
    attrs.insert(strike);
  }
}

// Flooring, unlike a plain cast, rounds towards the earlier millisecond for times before the epoch
// as well.
DateFormatter::LocalTime localTime(const DateTime& t) {
  const LocalDateTime local = RecordClock::toLocal(UtcDateTime{std::chrono::microseconds{t.microsecondsSinceEpoch()}});
  return std::chrono::floor<std::chrono::milliseconds>(local);
}

}  // namespace

ReminderPage::ReminderPage() : controller_(ReminderController::to()) {
  get_style_context()->add_class("page");
  background_.signal_draw().connect(sigc::mem_fun(*this, &ReminderPage::drawBackground));
  // The first child added is the overlay's base layer; the scroller and the button are later
  // stacked above it with add_overlay.
  add(background_);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(20 + 60);  // the inner spacing, then the gap above the clock
  column->set_margin_bottom(20);
  column->set_halign(Gtk::ALIGN_CENTER);
  clock_.set_halign(Gtk::ALIGN_CENTER);
  date_.set_halign(Gtk::ALIGN_CENTER);
  date_.set_margin_top(10);
  content_.set_halign(Gtk::ALIGN_CENTER);
  content_.set_justify(Gtk::JUSTIFY_CENTER);
  content_.set_margin_top(50);
  content_.set_line_wrap(true);
  content_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // GTK honours the limit of three lines only on a label that both wraps and ellipsizes, so these
  // settings belong together.
  content_.set_lines(3);
  content_.set_ellipsize(Pango::ELLIPSIZE_END);
  content_.set_max_width_chars(40);
  ring_.set_size_request(static_cast<int>(kRingSize), static_cast<int>(kRingSize));
  // Centring keeps the area at its requested 150 pixels instead of stretching it to the column,
  // and drawRing relies on that when it puts the centre at 75.
  ring_.set_halign(Gtk::ALIGN_CENTER);
  ring_.set_margin_top(30);
  ring_.signal_draw().connect(sigc::mem_fun(*this, &ReminderPage::drawRing));
  column->pack_start(clock_, false, false);
  column->pack_start(date_, false, false);
  column->pack_start(content_, false, false);
  column->pack_start(ring_, false, false);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling a long text has to wrap within the window; only the height may
  // overflow.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_margin_bottom(70);  // room for the close button
  scroll->add(*column);
  add_overlay(*scroll);

  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_halign(Gtk::ALIGN_CENTER);
  close_.set_valign(Gtk::ALIGN_END);
  close_.set_margin_bottom(20);
  close_.get_style_context()->add_class("reminder-close");
  close_.signal_clicked().connect([] {
    // Without a root navigator the click does nothing.
    if (Navigator* nav = Navigator::root()) nav->back();
  });
  add_overlay(close_);

  // The ring pulses while the page is shown.
  pulse_.start();
  // The handlers touch the labels and the background. lifetime_ is the last member declared, so it
  // is destroyed before them; keep it last.
  lifetime_.add(controller_.now().signalChanged().connect([this](const DateTime&) { showTime(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { restyle(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { restyle(); }));
  restyle();
  show_all();
}

// Builds every attribute list anew, since the styles and the text scale are read at this moment
// and not followed afterwards.
void ReminderPage::restyle() {
  const TextStyle title = ZQTextStyles::textTitle18();
  Pango::AttrList clockAttrs = styleAttrs(title, Color(kClockColor), 36, 700);
  clock_.set_attributes(clockAttrs);
  const TextStyle body = ZQTextStyles::textBody16();
  Pango::AttrList dateAttrs = styleAttrs(body, Color(kDateColor), body.fontSize, body.fontWeight);
  date_.set_attributes(dateAttrs);

  std::string text;
  // The base style goes in first over the whole text; the spans then add their own colours and
  // strike-throughs on parts of it.
  Pango::AttrList attrs = styleAttrs(title, Color(kClockColor), title.fontSize, title.fontWeight);
  // With no event, or one without content, the label is simply emptied.
  if (const auto& event = controller_.event()) {
    appendSpan(MarkDown::buildTextSpan(event->ev_content.value_or(""), TextSpanStyle{}), text, attrs);
  }
  content_.set_text(text);
  // The byte ranges in attrs were measured on this very text, so text and attributes must be
  // replaced together.
  content_.set_attributes(attrs);

  const TextStyle blue = ZQTextStyles::textBlue16();
  auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr("notifyClose"));
  Pango::AttrList closeAttrs = styleAttrs(blue, blue.color, blue.fontSize, blue.fontWeight);
  label->set_attributes(closeAttrs);
  label->set_margin_start(15);
  label->set_margin_end(15);
  label->set_margin_top(5);
  label->set_margin_bottom(5);
  // The constructor's show_all reaches only the first label; one made by a later restyle would
  // stay hidden without this.
  label->show();
  // A button holds a single child, so the old label has to leave before the new one goes in. On
  // the first run there is none.
  if (close_.get_child() != nullptr) close_.remove();
  close_.add(*label);
  // The locale may have changed, and the date must not wait for the next clock change to follow
  // it.
  showTime();
  background_.queue_draw();
}

void ReminderPage::showTime() {
  const AppLocale locale = LanguageService::getInstance().getLocale();
  const DateFormatter::LocalTime t = localTime(controller_.now().get());
  clock_.set_text(DateFormatter::formatPattern("HH:mm", locale, t));
  // The skeleton leaves the order of month and day to the locale; the weekday is then added in
  // full.
  date_.set_text(DateFormatter::formatSkeleton("MMMd", locale, t) + " " +
                 DateFormatter::formatPattern("EEEE", locale, t));
}

// The gradient runs from the top left to the bottom right corner and is rebuilt from the current
// size at each draw, so resizing needs no extra handling.
bool ReminderPage::drawBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = background_.get_allocated_width();
  const double h = background_.get_allocated_height();
  const double o = SharedPref::getThemeColorOpacity();
  const bool dark = ThemeService::getInstance().isDarkMode();
  const Color begin = ZQColors::getColor("primaryBegin");
  const Color end = ZQColors::getColor("primaryMineEnd");
  auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
  const auto stop = [&](double at, Color c, double opacity) {
    gradient->add_color_stop_rgba(at, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0,
                                  std::clamp(opacity, 0.0, 1.0));
  };
  // The user's opacity weakens only the first two stops: at 0.5 in the light theme they get 0.175
  // and 0.1. The last stop stays opaque.
  stop(0.0, begin, (dark ? 0.15 : 0.35) * o);
  stop(0.35, end, (dark ? 0.1 : 0.2) * o);
  stop(1.0, end, 1.0);
  cr->set_source(gradient);
  cr->paint();
  return true;
}

bool ReminderPage::drawRing(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Color c = ZQColors::getColor("gray_400");
  // Microseconds become milliseconds, then a share of the cycle: 2700 ms leaves 900 of 1800, so
  // the phase is 0.5. Taking it from the clock keeps the speed the same however often frames are
  // drawn.
  const double phase =
      std::fmod(static_cast<double>(g_get_monotonic_time()) / 1000.0, kRingCycleMs) / kRingCycleMs;  // 0..1
  const double centre = kRingSize / 2;
  // Two rings half a cycle apart grow from the centre to the full size and fade out.
  for (const double offset : {0.0, 0.5}) {
    const double p = std::fmod(phase + offset, 1.0);
    // Half the border is left out so the stroke stays inside the area: at most (150 - 6) / 2 = 72,
    // plus 3 of line width, makes 75. At phase 0.5 the first ring has radius 36 and the second is
    // back at 0 and skipped.
    const double radius = (kRingSize - kRingBorder) / 2 * p;
    if (radius <= 0) continue;
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * (1.0 - p));
    cr->set_line_width(kRingBorder);
    cr->arc(centre, centre, radius, 0, 2 * M_PI);
    cr->stroke();
  }
  return true;
}

}  // namespace moravin
