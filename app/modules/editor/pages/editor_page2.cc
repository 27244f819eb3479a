/*
 * Builds the day card once in the constructor, then keeps it current through refresh(), which the
 * base class runs on each controller update and after a theme or language switch. The controller
 * is installed first because the field is made from its engine and focus node; the views must
 * exist before start(), which builds the title and bottom bar and refreshes. Text keys decide
 * whether the field and the event list need new options. Closing goes through an asynchronous save
 * whose callback leaves the page, and callbacks that can outlive the controller check controller_
 * for null. Event editors and history open through two process-wide functions set from outside.
 */
#include "modules/editor/pages/editor_page2.h"

#include <fmt/format.h>

#include "components/button/border_icon_button.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/zq_date_picker.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/editor/views/editor_tool_bar.h"
#include "modules/editor/views/line_event_list.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

// A function-local static is made on first use, so the setter can run at any point of start-up.
// The reference lets the setter assign to the same object that the opener calls.
std::function<void(DayEventEditorRequest)>& eventOpener() {
  static std::function<void(DayEventEditorRequest)> opener;
  return opener;
}

std::function<void(const std::string&, std::function<void()>)>& historyOpener() {
  static std::function<void(const std::string&, std::function<void()>)> opener;
  return opener;
}

// Reads three numbers, so "2025-03-09" gives 2025, 3 and 9. Text that yields fewer than three, the
// empty string included, falls back to a date in 2000, so the picker still gets a date.
DateTime dateOf(const std::string& day) {
  int y = 0;
  int m = 0;
  int d = 0;
  if (std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return DateTime::local(2000);
  return DateTime::local(y, m, d);
}

}  // namespace

void EditorPage2::setEventEditorOpener(std::function<void(DayEventEditorRequest)> opener) {
  eventOpener() = std::move(opener);
}

void EditorPage2::setHistoryOpener(std::function<void(const std::string&, std::function<void()>)> opener) {
  historyOpener() = std::move(opener);
}

void EditorPage2::openEventEditor(DayEventEditorRequest request) {
  // Calling an empty std::function throws, hence the test before the call.
  if (eventOpener()) eventOpener()(std::move(request));
}

void EditorPage2::openHistory(const std::string& uniqueId, std::function<void()> onRecover) {
  if (historyOpener()) historyOpener()(uniqueId, std::move(onRecover));
}

EditorPage2::EditorPage2(std::string date, std::function<void()> close)
    : EditorPageBase("editor-page2", std::move(close)) {
  // Taken before the controller is made, so the traced opening time includes that work.
  const gint64 startUs = g_get_monotonic_time();
  EditorController2::Deps deps;
  deps.openEventEditor = &EditorPage2::openEventEditor;
  deps.openHistory = &EditorPage2::openHistory;
  deps.routeDate = [] {
    Navigator* nav = Navigator::root();
    if (nav == nullptr) return std::string();
    const auto found = nav->parameters().find("date");
    return found == nav->parameters().end() ? std::string() : found->second;
  };
  // Must precede fieldKey() and fieldOptions() below, as both read through controller_.
  install(std::make_unique<EditorController2>(std::move(date), std::move(deps)));

  // Made with the look the first refresh gives it, so that refresh finds nothing to
  // change and the text is laid out once.
  fieldKey_ = fieldKey();
  field_ = Gtk::make_managed<EditorTextField>(controller_->engine(), controller_->focusNode(), fieldOptions());
  LineEventList::Options eventOptions;
  // Default options are enough here: the event key starts empty, so the first refresh() finds a
  // difference and sets the real options and events.
  events_ = Gtk::make_managed<LineEventList>(eventOptions);
  content_.pack_start(*events_, Gtk::PACK_SHRINK);
  content_.pack_start(holdField(*field_), Gtk::PACK_SHRINK);
  layoutCard({.name = "editor-card", .contentTop = 15, .cardTop = 10}, &title_);
  // A click anywhere on the card below the text puts the caret in the field.
  card_.signal_button_release_event().connect([this](GdkEventButton*) {
    if (!field_->has_focus()) field_->grab_focus();
    // False lets the click travel on to other handlers.
    return false;
  });

  // Calls this class's buildChrome() and refresh(), which use field_ and events_, so both must be
  // set by now.
  start();
  auto* config = CalendarConfigService::maybe();
  if (config != nullptr && config->cellAutoFocus() && !controller_->readonly()) controller_->focusNode().requestFocus();
  show_all();
  traceOpen(startUs);
}

// The trace handlers hold `this`, and the frame clock can outlive the page, so they are cut first.
// release() is called here although the base destructor calls it too: by then this class's members
// would be gone while the controller closes.
EditorPage2::~EditorPage2() {
  openMapped_.disconnect();
  openTrace_.disconnect();
  release();
}

void EditorPage2::traceOpen(gint64 startUs) {
  if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN)) return;
  openMapped_ = field_->signal_map().connect([this, startUs] {
    // One measurement per page: a later map of the field starts no second trace.
    openMapped_.disconnect();
    const Glib::RefPtr<Gdk::FrameClock> clock = field_->get_frame_clock();
    if (!clock) return;
    // After the window's own paint handler: the frame has been drawn.
    openTrace_ = clock->signal_paint().connect(
        [this, startUs] {
          // While text is still being put in, the handler stays connected and tries again at the
          // next frame.
          if (field_->filling()) return;
          openTrace_.disconnect();
          g_debug("day editor opened in %.1f ms (%d lines)", static_cast<double>(g_get_monotonic_time() - startUs) / 1000.0,
                  field_->get_buffer()->get_line_count());
        },
        true);
  });
}

// At a scale of 1 the insets take 2 * (20 + 8) = 56 px off the card's width.
int EditorPage2::fieldWidth() { return contentWidthIn(EditorController2::kCardSize); }

// Without a settings service check boxes are on, whereas line numbers in showIndex() are off.
bool EditorPage2::todoMode() {
  auto* config = CalendarConfigService::maybe();
  return config == nullptr || config->cellTodoMode();
}

bool EditorPage2::showIndex() {
  auto* config = CalendarConfigService::maybe();
  return config != nullptr && config->cellShowIndex();
}

// Joins the values that decide the field's look, such as "16|true|false|false|2|" followed by the
// text colour's number. An option that fieldOptions() reads once needs its value here too, or
// refresh() won't pass on its change.
std::string EditorPage2::fieldKey() const {
  const TextStyle style = dayTextStyle(controller_->fontSize(), controller_->bgColor());
  return fmt::format("{}|{}|{}|{}|{}|{}", controller_->fontSize(), todoMode(), showIndex(), controller_->readonly(),
                     controller_->dayEvents().size(), style.color.value());
}

EditorTextField::Options EditorPage2::fieldOptions() {
  EditorTextField::Options options;
  options.textStyle = dayTextStyle(controller_->fontSize(), controller_->bgColor());
  // These two are asked later, possibly after the controller has closed, so each has an answer for
  // a null controller_: no events, and read-only.
  options.eventCount = [this] { return controller_ ? static_cast<int>(controller_->dayEvents().size()) : 0; };
  options.readonly = [this] { return controller_ == nullptr || controller_->readonly(); };
  options.todoMode = todoMode();
  options.showIndex = showIndex();
  options.expectedWidth = fieldWidth();
  return options;
}

// A key is never empty, so clearing it makes the next refresh() set the field's options again even
// when every value in it is unchanged. A language switch leaves the key, and with it the field's
// options, alone.
void EditorPage2::forgetLook(bool themeChanged) {
  if (themeChanged) fieldKey_.clear();
}

bool EditorPage2::saveData() {
  const gint64 startUs = g_get_monotonic_time();
  // With no controller there is nothing to save, which counts as success.
  const bool saved = controller_ == nullptr || controller_->saveData();
  g_debug("day editor saved in %.1f ms", static_cast<double>(g_get_monotonic_time() - startUs) / 1000.0);
  return saved;
}

// True means the caller may close now, which happens just when the controller is gone. Otherwise
// the callback closes the page once the save has succeeded.
bool EditorPage2::saveThenClose() {
  if (controller_ == nullptr) return true;
  if (controller_->savePending()) return false;  // asked again while under way
  const gint64 startUs = g_get_monotonic_time();
  // The callback holds `this` and may come after this method has returned, so it is tied to
  // lifetime_, which release() clears.
  controller_->saveDataLater(lifetime_.wrap<bool>([this, startUs](bool saved) {
    g_debug("day editor saved in %.1f ms", static_cast<double>(g_get_monotonic_time() - startUs) / 1000.0);
    if (saved) leave();
  }));
  return false;
}

void EditorPage2::saveAndClose() {
  if (saveThenClose()) leave();
}

void EditorPage2::buildChrome() {
  if (controller_ == nullptr) return;
  // A rebuild starts from an empty title. The old picker goes with its box, so picker_ must not be
  // used until it is assigned again below.
  for (Gtk::Widget* child : title_.get_children()) delete child;

  // Title: the date picker and the distance, centred; the close button at the right.
  auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, px(15));
  picker_ = Gtk::make_managed<ZQDatePicker>(
      dateOf(controller_->editorDate()),
      [this](const DateTime& picked) {
        // Zero-padded to the form dateOf() reads: year 2025, month 3, day 9 become "2025-03-09".
        if (controller_ != nullptr) controller_->changeDate(fmt::format("{:04}-{:02}-{:02}", picked.year(),
                                                                       picked.month(), picked.day()));
      },
      true, "textTitle16");
  // Its own height, centred in the title: filling the title, the button would reach the
  // card's top edge, and the card clips the top of the keyboard's ring beyond it.
  picker_->set_valign(Gtk::ALIGN_CENTER);
  centre->pack_start(*picker_, Gtk::PACK_SHRINK);
  distance_.set_ellipsize(Pango::ELLIPSIZE_END);
  // The label is a member rather than a managed child, so each rebuild packs the same one into the
  // new box.
  centre->pack_start(distance_, Gtk::PACK_SHRINK);
  centre->set_halign(Gtk::ALIGN_CENTER);
  auto* closeButton = Gtk::make_managed<BorderIconButton>(BorderIconButton::Options{
      .radius = 10 * scaleFactor,
      .icon = ZQImageLoader::getImage("iconClose", ZQColors::getColor("textPowerful"), ImageFormat::svg, px(20),
                                      px(20)),
      .backgroundColor = Color(0x00000000),
      .borderWidth = 0,
      .borderColor = Color(0x00000000),
      .fill = std::vector<Color>{Color(0x00000000), Color(0x00000000)},
      .onTap = [this] { saveAndClose(); },
  });
  closeButton->set_name("editor-close");
  closeButton->set_margin_start(px(5));
  closeButton->set_margin_end(px(5));
  title_.set_size_request(-1, px(48));
  title_.pack_start(*centre, Gtk::PACK_EXPAND_WIDGET);
  title_.pack_end(*closeButton, Gtk::PACK_SHRINK);

  // Bottom bar.
  auto guarded = [this](std::function<void()> action) {
    // The test runs at the click, not when the bar is built, because the buttons can outlast the
    // controller. Save needs no such guard: saveThenClose() handles null itself.
    return [this, action = std::move(action)] {
      if (controller_ != nullptr) action();
    };
  };
  EditorToolBar::fill(
      bottom_,
      {
          {"iconvSelect", "editor-complete", guarded([this] { controller_->engine().toggleSelectComplete(); })},
          {"iconvColor", "editor-color", guarded([this] { openColors(); })},
          {"iconvRepeat", "editor-event", guarded([this] { controller_->onEventButton(EEventType::normal); })},
          {"iconvNotify", "editor-reminder", guarded([this] { controller_->onEventButton(EEventType::reminder); })},
          {"iconvCountdown", "editor-countdown", guarded([this] { controller_->onEventButton(EEventType::countdown); })},
          {"iconvHistory", "editor-history", guarded([this] { controller_->history(); })},
      },
      "editor-save", [this] { saveAndClose(); });
  // The constructor's show_all() doesn't cover widgets made by a later rebuild, so they are shown
  // here.
  title_.show_all();
}

// Uses controller_ unchecked, relying on the guarded button that calls it. The dialog's callbacks
// check again, since the controller may close while the dialog is open.
void EditorPage2::openColors() {
  if (controller_->readonly()) {
    // The toggles refuse with the read-only warning; no palette is offered.
    controller_->toggleBgColor(std::nullopt);
    return;
  }
  const auto line = controller_->engine().getSelectLineColor();
  const auto bg = controller_->bgColor();
  DialogUtil::showColorMultiDialog(
      [this](std::optional<Color> color) {
        if (controller_) controller_->toggleBgColor(color ? std::optional(color->value()) : std::nullopt);
      },
      [this](std::optional<Color> color) {
        if (controller_) controller_->engine().toggleSelectColor(color ? std::optional(color->value()) : std::nullopt);
      },
      line ? std::optional(Color(*line)) : std::nullopt, bg ? std::optional(Color(*bg)) : std::nullopt);
}

void EditorPage2::styleCard() {
  // The day's own colour wins over the theme's card colour. The scroller and viewport are made
  // transparent below so that it shows through, and the doubled braces are fmt's escape for single
  // ones.
  const Color bg = controller_->bgColor() ? Color(*controller_->bgColor()) : ZQColors::getColor("cardBg");
  setCardCss(fmt::format(
      "#editor-card {{ background-color: {}; border: 1px solid {}; border-radius: {}px; }}\n"
      "#editor-card scrolledwindow, #editor-card viewport {{ background-color: transparent; border: none; }}\n",
      bg.toCss(), ZQColors::getColor("gridLine").toCss(), px(15)));
}

void EditorPage2::refresh() {
  if (controller_ == nullptr) return;
  const bool todo = todoMode();
  const bool index = showIndex();
  const TextStyle style = dayTextStyle(controller_->fontSize(), controller_->bgColor());
  // An update follows every keystroke: only what changed is rebuilt.
  const std::string key = fieldKey();
  if (key != fieldKey_) {
    fieldKey_ = key;
    field_->setOptions(fieldOptions());
  }

  // The field's key serves as the list's look, so whatever renews the field's options also
  // rebuilds the events. The list adds each event's id, content and completion to it.
  showDayEvents(*events_, key, style, todo, index);

  if (picker_ != nullptr) picker_->setSelectedDate(dateOf(controller_->editorDate()));
  const TextStyle sub = ZQTextStyles::textSubtitle12();
  // The mask drops the alpha byte, so 0xFF336699 is written as #336699. The text is escaped
  // because a plain & or < in it would break the markup.
  distance_.set_markup(fmt::format("<span font=\"{} {}px\" foreground=\"#{:06X}\">{}</span>", sub.fontFamily,
                                   static_cast<int>(14 * scaleFactor), sub.color.value() & 0xFFFFFFu,
                                   Glib::Markup::escape_text(controller_->distanceText()).raw()));
  styleCard();
}

}  // namespace moravin
