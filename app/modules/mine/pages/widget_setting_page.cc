/*
 * Shows one widget kind's preview above a row of colour swatches and keeps both in step with a
 * WidgetStyleEditor. The editor holds the state: a tap changes it, and refreshPreview() copies the
 * result into the preview and the swatch rings. A theme or language switch runs build() again,
 * which makes new widgets from the same editor, so an unsaved choice survives the switch. Both
 * bottom buttons store the editor's style, and saving also closes the page through the back
 * button.
 */
#include "modules/mine/pages/widget_setting_page.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <gtkmm/label.h>

#include "components/button/border_button.h"
#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "modules/mine/views/preview_calendar.h"
#include "modules/mine/views/preview_today.h"
#include "modules/mine/views/preview_week.h"
#include "modules/mine/views/widget_gallery_style.h"
#include "modules/mine/views/widget_swatch_dot.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

constexpr double kSwatchCardHeight = 84;
constexpr double kButtonWidth = 145;
constexpr double kButtonHeight = 36;
constexpr int kSideMargin = 20;

// Gathers the editor's current values into the form the previews take. The primary colour is
// optional in the editor; without one, a default Color stands in.
WidgetStyle styleOf(const WidgetStyleEditor& editor) {
  return WidgetStyle{editor.bgColor(), editor.textColor(), editor.opacity(), editor.primaryColor().value_or(Color())};
}

}  // namespace

// editor_ is initialised before the body runs, as build() takes the widget kind, the style and the
// rings from it.
WidgetSettingPage::WidgetSettingPage(EWidgetKind kind, const char* titleKey)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), titleKey_(titleKey), editor_(kind, CalendarConfigService::to()) {
  get_style_context()->add_class("moravin-page");
  WidgetGalleryStyle::install();
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { build(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { build(); }));
  build();
}

void WidgetSettingPage::build() {
  // The disposed widgets are still named by raw pointers. dots_ and the two typed preview pointers
  // are reset because refreshPreview() goes by them; the other pointers are assigned anew below.
  disposer_.disposeChildren();
  dots_.clear();
  gridPreview_ = nullptr;
  todayPreview_ = nullptr;

  // Title bar: back at the left, the title centred.
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, 56);
  back_ = Gtk::make_managed<ZQBackButton>();
  bar->pack_start(*back_, false, false);
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey_));
  title->get_style_context()->add_class("textLeadNormal_Powerful18");
  bar->set_center_widget(*title);
  pack_start(*bar, false, false);

  // The preview in the page's style.
  const WidgetStyle style = styleOf(editor_);
  // Month and week share the PreviewGridView pointer, today has its own. One of the two is set and
  // the other stays null, which is how refreshPreview() knows where to send the style. preview_
  // names the same widget for layout and for callers.
  switch (editor_.kind()) {
    case EWidgetKind::month:
      gridPreview_ = Gtk::make_managed<PreviewCalendar>(330, style);
      preview_ = gridPreview_;
      break;
    case EWidgetKind::week:
      gridPreview_ = Gtk::make_managed<PreviewWeek>(style);
      preview_ = gridPreview_;
      break;
    case EWidgetKind::today:
      todayPreview_ = Gtk::make_managed<PreviewToday>(style);
      preview_ = todayPreview_;
      break;
  }
  preview_->set_margin_top(20);
  preview_->set_margin_bottom(20);
  pack_start(*preview_, false, false);

  // The swatch card: 13 swatches in one row that scrolls sideways, by wheel too.
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  card->get_style_context()->add_class("moravin-card");
  card->set_size_request(-1, static_cast<int>(kSwatchCardHeight));
  card->set_margin_start(kSideMargin);
  card->set_margin_end(kSideMargin);
  swatchScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  swatchScroll_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  swatchScroll_->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  // Connected with false to run ahead of the scrolled window's own handler, which would otherwise
  // take the event first.
  swatchScroll_->signal_scroll_event().connect(sigc::mem_fun(*this, &WidgetSettingPage::onSwatchScroll), false);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_margin_start(12);
  row->set_margin_end(12);
  const std::vector<WidgetSwatch> swatches = WidgetStyleEditor::swatches();
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    // The dot remembers its index, not its colour, and tapSwatch() looks the swatch up again. This
    // relies on swatches() giving the same order at each call.
    auto* dot = Gtk::make_managed<WidgetSwatchDot>(swatches[i], [this, i] { tapSwatch(i); });
    dot->setRinged(editor_.isRinged(swatches[i]));
    dots_.push_back(dot);
    row->pack_start(*dot, false, false);
  }
  swatchScroll_->add(*row);
  card->pack_start(*swatchScroll_, true, true);
  pack_start(*card, false, false);

  // The bottom bar, below everything else.
  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bottom->set_margin_start(kSideMargin);
  bottom->set_margin_end(kSideMargin);
  bottom->set_margin_top(12);
  bottom->set_margin_bottom(24);
  BorderButtonOptions add;
  add.text = LanguageService::tr("go2Add");
  add.textStyle = ZQTextStyles::build("textImportantNormal_Powerful16", ThemeService::getInstance().state())
                      .value_or(TextStyle{});
  add.textStyle.color = ZQColors::getColor("primary");
  add.width = kButtonWidth;
  add.height = kButtonHeight;
  add.onTap = [this] { goToAdd(); };
  bottom->pack_start(*Gtk::make_managed<BorderButton>(add), false, false);
  GradientButtonOptions saveOptions;
  saveOptions.text = LanguageService::tr("save");
  saveOptions.width = kButtonWidth;
  saveOptions.height = kButtonHeight;
  saveOptions.onTap = [this] { save(); };
  saveButton_ = Gtk::make_managed<GradientButton>(saveOptions);
  bottom->pack_end(*saveButton_, false, false);
  // Packed from the end, so the bar stays at the page's lower edge and spare height falls between
  // it and the swatch card.
  pack_end(*bottom, false, false);
  show_all();
}

// Updates the existing widgets in place instead of calling build(), so the swatch row keeps its
// scroll position after a tap.
void WidgetSettingPage::refreshPreview() {
  const WidgetStyle style = styleOf(editor_);
  if (gridPreview_) gridPreview_->setStyle(style);
  if (todayPreview_) todayPreview_->setStyle(style);
  const std::vector<WidgetSwatch> swatches = WidgetStyleEditor::swatches();
  // Stops at the shorter of the two lists, so neither is read past its end.
  for (std::size_t i = 0; i < dots_.size() && i < swatches.size(); ++i) dots_[i]->setRinged(editor_.isRinged(swatches[i]));
}

void WidgetSettingPage::tapSwatch(std::size_t index) {
  const std::vector<WidgetSwatch> swatches = WidgetStyleEditor::swatches();
  // The method is public, so an index from outside the row is ignored and the style stays as it
  // was.
  if (index >= swatches.size()) return;
  editor_.tap(swatches[index]);
  refreshPreview();
}

void WidgetSettingPage::save() {
  // Stored before the back button is clicked, since that click closes the page that owns the
  // editor.
  editor_.save();
  if (back_) back_->clicked();  // closes this page on its navigator
}

void WidgetSettingPage::goToAdd() {
  // Stores the same style as save() but leaves back_ alone, so editing can go on.
  editor_.save();
  ToastUtil::waring(LanguageService::tr("widgetNoHost"));
}

bool WidgetSettingPage::onSwatchScroll(GdkEventScroll* event) {
  // A wheel that turns up and down moves the row sideways.
  const Glib::RefPtr<Gtk::Adjustment> h = swatchScroll_->get_hadjustment();
  double delta = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
    case GDK_SCROLL_LEFT:
      delta = -1;
      break;
    case GDK_SCROLL_DOWN:
    case GDK_SCROLL_RIGHT:
      delta = 1;
      break;
    case GDK_SCROLL_SMOOTH:
      // Touchpads and fine wheels report fractions. Sideways movement wins when there is some;
      // otherwise the vertical amount is used, so delta_x 0 and delta_y 0.5 move the row by half a
      // step.
      delta = event->delta_x != 0 ? event->delta_x : event->delta_y;
      break;
  }
  // One wheel notch is three step increments, or 60 when the adjustment has no increment. An
  // increment of 10 gives 30, so a notch down takes the row from 40 to 70.
  const double step = h->get_step_increment() > 0 ? h->get_step_increment() * 3 : 60;
  // The value is the left edge of the visible part, so its maximum is the upper bound less the
  // page size. With upper 500 and page 300 that is 200, and 190 plus 30 stops there.
  h->set_value(std::clamp(h->get_value() + delta * step, h->get_lower(), h->get_upper() - h->get_page_size()));
  // Marks the event as handled, so the scrolled window does not move the row a second time.
  return true;
}

}  // namespace moravin
