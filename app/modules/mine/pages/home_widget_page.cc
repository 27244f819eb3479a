/*
 * Shows a scrolling gallery of desktop widget previews, each with a caption button that explains
 * how to add it. The month, week and today previews take their style from the configuration
 * service and open their style page when tapped. Two kinds of change are kept apart: a
 * configuration change only restyles these three previews in an idle callback, while a theme or
 * language change discards all children and builds the page again. Member pointers to children are
 * valid only until the next build().
 */
#include "modules/mine/pages/home_widget_page.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "components/button/zq_back_button.h"
#include "components/dialog/dialog_util.h"
#include "framework/ui/navigator.h"
#include "modules/mine/views/preview_calendar.h"
#include "modules/mine/views/preview_countdown.h"
#include "modules/mine/views/preview_countdown_list.h"
#include "modules/mine/views/preview_today.h"
#include "modules/mine/views/preview_week.h"
#include "modules/mine/views/widget_gallery_style.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/usermodel/home_widget_helper.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

constexpr int kSectionGap = 30;
constexpr Color kBlack{0xFF000000};
constexpr Color kWhite{0xFFFFFFFF};

// The values are matched by position: background, text, opacity, primary colour. The other two
// style functions must keep this order.
WidgetStyle monthStyle(const CalendarConfigService& c) {
  return {c.widgetCalendarBgColor(), c.widgetCalendarTextColor(), c.widgetCalendarBgOpacity(),
          c.widgetCalendarPrimaryColor()};
}
WidgetStyle weekStyle(const CalendarConfigService& c) {
  return {c.widgetWeekBgColor(), c.widgetWeekTextColor(), c.widgetWeekBgOpacity(), c.widgetWeekPrimaryColor()};
}
// Today's style takes no primary colour from the configuration, so a default Color fills that
// place.
WidgetStyle todayStyle(const CalendarConfigService& c) {
  return {c.widgetTodayBgColor(), c.widgetTodayTextColor(), c.widgetTodayBgOpacity(), Color()};
}

}  // namespace

HomeWidgetPage::HomeWidgetPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("moravin-page");
  WidgetGalleryStyle::install();
  lifetime_.add(CalendarConfigService::to().signalUpdate().connect([this] { scheduleRedraw(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { build(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { build(); }));
  build();
}

// Stacks a preview over its caption button. With a null `onPreview` the preview is packed directly
// and doesn't react to taps; otherwise an event box around it receives the button events. The
// caption is also recorded in captions_, which build() empties before making new sections.
Gtk::Widget* HomeWidgetPage::section(Gtk::Widget* preview, const char* captionKey, std::function<void()> onCaption,
                                     std::function<void()> onPreview) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  if (onPreview) {
    auto* tap = Gtk::make_managed<Gtk::EventBox>();
    tap->add(*preview);
    tap->set_halign(Gtk::ALIGN_CENTER);
    // Only the main button triggers the action, but a release of any button is reported as handled
    // and goes no further.
    tap->signal_button_release_event().connect([onPreview](GdkEventButton* event) {
      if (event->button == 1) onPreview();
      return true;
    });
    column->pack_start(*tap, false, false);
  } else {
    column->pack_start(*preview, false, false);
  }
  auto* caption = Gtk::make_managed<Gtk::Button>(LanguageService::tr(captionKey) + "+");
  caption->set_relief(Gtk::RELIEF_NONE);
  caption->get_style_context()->add_class(WidgetGalleryStyle::kCaptionClass);
  caption->set_halign(Gtk::ALIGN_CENTER);
  caption->signal_clicked().connect(std::move(onCaption));
  captions_.push_back(caption);
  column->pack_start(*caption, false, false);
  return column;
}

void HomeWidgetPage::build() {
  // The old children go first, and the members that point to them are reset right after. howToAdd_
  // must be cleared explicitly because it is set again only for one language; month_, week_ and
  // today_ are replaced further down on every build.
  disposer_.disposeChildren();
  captions_.clear();
  howToAdd_ = nullptr;
  const CalendarConfigService& config = CalendarConfigService::to();

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, 56);
  bar->pack_start(*Gtk::make_managed<ZQBackButton>(), false, false);
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr("desktopWidget"));
  title->get_style_context()->add_class("textLeadNormal_Powerful18");
  bar->set_center_widget(*title);
  // The how-to button exists only for the "chs" language code, so howToAdd_ stays null for the
  // others.
  if (LanguageService::getInstance().getZQLanguageCode() == "chs") {
    auto* how = Gtk::make_managed<Gtk::Button>(LanguageService::tr("widgetHow2Add"));
    how->set_relief(Gtk::RELIEF_NONE);
    how->get_style_context()->add_class(WidgetGalleryStyle::kCaptionClass);
    how->set_margin_end(12);
    how->signal_clicked().connect([this] { requestAddWidget(); });
    howToAdd_ = how;
    bar->pack_end(*how, false, false);
  }
  pack_start(*bar, false, false);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kSectionGap);
  body->set_margin_top(10);
  body->set_margin_bottom(kSectionGap);
  // Two caption actions are shared by the sections: `add` shows a warning toast, and `guide` opens
  // a video dialog with the same text. The single countdowns use the guide, the countdown list and
  // the styled previews use the toast.
  const auto add = [this] { requestAddWidget(); };
  const auto guide = [this] { pinCountdownWidget(); };
  month_ = Gtk::make_managed<PreviewCalendar>(340, monthStyle(config));
  body->pack_start(*section(month_, "widgetCalendar", add, [this] { openStylePage("/widgetcalendarset"); }), false,
                   false);
  week_ = Gtk::make_managed<PreviewWeek>(weekStyle(config));
  body->pack_start(*section(week_, "widgetWeek", add, [this] { openStylePage("/widgetweekset"); }), false, false);
  today_ = Gtk::make_managed<PreviewToday>(todayStyle(config));
  body->pack_start(*section(today_, "widgetToday", add, [this] { openStylePage("/widgettodayset"); }), false, false);

  struct Countdown {
    const char* image;
    const char* title;
    Color color;
  };
  const Countdown kCountdowns[] = {{"bgcdwCustom", "widgetCdDefault", kBlack},
                                   {"bgcdwBirthday", "widgetCdBirthday", kBlack},
                                   {"bgcdwFestival", "widgetCdFestival", kWhite},
                                   {"bgcdwMemorial", "widgetCdMemorial", kWhite},
                                   {"bgcdwExam", "widgetCdExam", kWhite}};
  Gtk::Box* pair = nullptr;
  for (std::size_t i = 0; i < std::size(kCountdowns); ++i) {
    // Every even index opens a new row of two equal halves. Five countdowns open rows at 0, 2 and
    // 4, which leaves the last row half filled.
    if (i % 2 == 0) {
      pair = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
      pair->set_homogeneous(true);
      body->pack_start(*pair, false, false);
    }
    const Countdown& c = kCountdowns[i];
    auto* preview = Gtk::make_managed<PreviewCountdown>(c.image, LanguageService::tr(c.title), c.color);
    pair->pack_start(*section(preview, "countdown", guide, nullptr), true, true);
  }
  // The countdown list takes the free half beside the fifth countdown. This relies on an odd
  // number of entries above: with six, the last row would hold three sections.
  pair->pack_start(*section(Gtk::make_managed<PreviewCountdownList>(), "widgetCdList", add, nullptr), true, true);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*body);
  pack_start(*scroll, true, true);
  // GTK widgets start hidden, so this is needed after each build, not only the first, for the new
  // children to appear.
  show_all();
}

void HomeWidgetPage::scheduleRedraw() {
  // Saving a style writes four settings in a row: one redraw for all of them.
  if (pendingRedraw_.connected()) return;
  // While this callback is pending, further signals return early above. Nothing is lost by that,
  // because redraw() reads the configuration when it runs and so sees the last values written.
  pendingRedraw_ = lifetime_.idle([this] { redraw(); });
}

// Restyles the existing previews in place, so the scroll position and the other children stay
// untouched. redraws_ counts the runs, which makes the merging of several changes observable.
void HomeWidgetPage::redraw() {
  ++redraws_;
  const CalendarConfigService& config = CalendarConfigService::to();
  if (month_) month_->setStyle(monthStyle(config));
  if (week_) week_->setStyle(weekStyle(config));
  if (today_) today_->setStyle(todayStyle(config));
  queue_draw();
}

// The style page is pushed on the root navigator; without one the tap has no effect.
void HomeWidgetPage::openStylePage(const std::string& route) {
  if (Navigator* root = Navigator::root()) root->push(route);
}

void HomeWidgetPage::requestAddWidget() { ToastUtil::waring(LanguageService::tr("widgetNoHost")); }

void HomeWidgetPage::pinCountdownWidget() {
  DialogUtil::showVideoDialog(HomeWidgetHelper::getIOSWidgetVideoFile(), LanguageService::tr("widgetNoHost"));
}

}  // namespace moravin
