/*
 * Full-page editor for the lines of one date: a header with back, date picker and settings, a card
 * with the day's events above its editable lines, and a bottom bar of tools. The controller holds
 * the state; user actions go to it, and refresh() copies its date, lines, colours and read-only
 * flag back into the widgets. Text just typed reaches it through field_->flush(), so saving,
 * picking a date and the bar's tools flush first. Callbacks that run later test controller_ again
 * before using it.
 */
#include "modules/editor/pages/editor_page.h"

#include <fmt/format.h>

#include "components/button/border_icon_button.h"
#include "components/button/zq_back_button.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/picker_util.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/editor/controllers/day_editor_common.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/editor/views/editor_tool_bar.h"
#include "modules/editor/views/line_event_list.h"
#include "modules/editor/views/line_text.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

// Handed to the controller as a function, so the parameter is looked up when asked for, not when
// the page is built. No root navigator and no "date" parameter both give an empty string, and a
// caller can't tell the two apart.
std::string routeDate() {
  Navigator* nav = Navigator::root();
  if (nav == nullptr) return {};
  const auto found = nav->parameters().find("date");
  return found == nav->parameters().end() ? std::string() : found->second;
}

}  // namespace

// The order matters: install() comes before the field, which is built from the controller's field
// and focus node, and the field comes before rows_, which keeps working with it. refresh()
// dereferences events_, rows_ and field_, so nothing may trigger it before all three exist.
EditorPage::EditorPage(std::string date, std::function<void()> close)
    : EditorPageBase("editor-page", std::move(close)) {
  EditorController::Deps deps;
  // The same event editors and history as the day editor's card.
  deps.openEventEditor = [](DayEventEditorRequest request) { EditorPage2::openEventEditor(std::move(request)); };
  deps.openHistory = [](const std::string& id, std::function<void()> onRecover) {
    EditorPage2::openHistory(id, std::move(onRecover));
  };
  deps.routeDate = &routeDate;
  // Both date and deps are moved from here; read them from the controller afterwards.
  install(std::make_unique<EditorController>(std::move(date), std::move(deps)));

  field_ = std::make_unique<LineTextField>(controller_->field(), controller_->focusNode());
  events_ = Gtk::make_managed<LineEventList>(LineEventList::Options{});
  rows_ = Gtk::make_managed<LineText>(*field_);
  content_.pack_start(*events_, Gtk::PACK_SHRINK);
  content_.pack_start(*rows_, Gtk::PACK_SHRINK);
  layoutCard({.name = "editor-first-card", .contentTop = 8, .cardTop = 20}, &header_);
  // A click on the card outside the rows brings the field back on the focused row.
  card_.signal_button_release_event().connect([this](GdkEventButton*) {
    // With the focus already in the field the click changes nothing here. Returning false lets the
    // event go on to other handlers.
    if (controller_ != nullptr && !field_->has_focus()) controller_->onTapOutside();
    return false;
  });

  start();
  show_all();
}

// flush() needs a live controller, so it runs before release(). rows_ is a managed widget but is
// deleted by hand: members such as field_ are destroyed only after this body, so the rows go while
// the field still exists. Deleting the widget also takes it out of its container, which then won't
// destroy it a second time.
EditorPage::~EditorPage() {
  lifetime_.clear();
  // What was typed on this turn reaches the rows before the close hook saves them.
  if (controller_ != nullptr) field_->flush();
  release();
  // The rows may still hold the field, which goes with this page's members.
  delete rows_;
}

// Leaves only when saveData() returns true; a failed save, or no controller, keeps the page open.
// Flushing first puts the last keystrokes into what is saved.
void EditorPage::saveAndClose() {
  field_->flush();
  if (controller_ != nullptr && controller_->saveData()) leave();
}

// Can run again on a filled header: the old children are deleted and new ones built, while date_
// is reused.
void EditorPage::buildChrome() {
  if (controller_ == nullptr) return;
  for (Gtk::Widget* child : header_.get_children()) {
    // get_children() returns a separate list, so deleting during the loop is fine. date_ is a
    // member of the page and must not be deleted as a child.
    if (child != &date_) delete child;
  }
  // A GTK widget has one parent at a time, so date_ has to be detached before it is packed into
  // the new box.
  if (date_.get_parent() != nullptr) date_.get_parent()->remove(date_);

  // Header: back, the date with its picker, the cell settings.
  header_.set_size_request(-1, px(48));
  auto* back = Gtk::make_managed<ZQBackButton>([this] { saveAndClose(); });
  back->set_name("editor-back");
  header_.pack_start(*back, Gtk::PACK_SHRINK);
  auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, px(4));
  date_.set_ellipsize(Pango::ELLIPSIZE_END);
  centre->pack_start(date_, Gtk::PACK_SHRINK);
  centre->pack_start(*ZQImageLoader::getImage("iconvMonthSelect", ZQColors::getColor("textPowerful"), ImageFormat::svg,
                                              px(12), px(12)),
                     Gtk::PACK_SHRINK);
  auto* dateTap = Gtk::make_managed<Gtk::EventBox>();
  dateTap->set_name("editor-date");
  dateTap->add(*centre);
  // The box is given all the spare header width, but centring keeps the clickable area as wide as
  // the date and its icon.
  dateTap->set_halign(Gtk::ALIGN_CENTER);
  dateTap->signal_button_release_event().connect([this](GdkEventButton*) {
    pickDate();
    return true;
  });
  header_.pack_start(*dateTap, Gtk::PACK_EXPAND_WIDGET);
  auto* settings = Gtk::make_managed<BorderIconButton>(BorderIconButton::Options{
      .radius = 14 * scaleFactor,
      .icon = ZQImageLoader::getImage("iconvSetting", ZQColors::getColor("textPowerful"), ImageFormat::svg, px(20),
                                      px(20)),
      .backgroundColor = Color(0x00000000),
      .borderWidth = 0,
      .borderColor = Color(0x00000000),
      .fill = std::vector<Color>{Color(0x00000000), Color(0x00000000)},
      .onTap =
          [] {
            if (Navigator* nav = Navigator::root()) nav->push("/cellset");
          },
  });
  settings->set_name("editor-settings");
  settings->set_margin_end(px(10));
  header_.pack_end(*settings, Gtk::PACK_SHRINK);

  // Bottom bar: what was typed on this turn reaches the rows before a tool acts.
  auto flushed = [this](std::function<void()> action) {
    // The tool actions below use controller_ without a test of their own and rely on the one made
    // here after the flush.
    return [this, action = std::move(action)] {
      field_->flush();
      if (controller_ != nullptr) action();
    };
  };
  // Save isn't wrapped in flushed because saveAndClose() flushes by itself.
  EditorToolBar::fill(
      bottom_,
      {
          {"iconvSelect", "editor-complete", flushed([this] { controller_->toggleSelectComplete(); })},
          {"iconvColor", "editor-color", flushed([this] { openColors(); })},
          {"iconvRepeat", "editor-event", flushed([this] { controller_->onEventButton(EEventType::normal); })},
          {"iconvNotify", "editor-reminder", flushed([this] { controller_->onEventButton(EEventType::reminder); })},
          {"iconvCountdown", "editor-countdown", flushed([this] { controller_->onEventButton(EEventType::countdown); })},
          {"iconvHistory", "editor-history", flushed([this] { controller_->history(); })},
      },
      "editor-save", [this] { saveAndClose(); }, EditorToolBar::Size::page);
  // Widgets start hidden in GTK 3, and the constructor's show_all() doesn't cover a later rebuild.
  header_.show_all();
}

// Flushing before the picker opens hands typed text to the controller while it still has the old
// date.
void EditorPage::pickDate() {
  if (controller_ == nullptr) return;
  field_->flush();
  // A date that doesn't parse opens the picker at the year 2000 instead of failing.
  const auto day = DayEditorCommon::parseDay(controller_->editorDate());
  const DateTime at = day ? DateTime::local(static_cast<int>(day->year()), static_cast<int>(unsigned(day->month())),
                                            static_cast<int>(unsigned(day->day())))
                          : DateTime::local(2000);
  PickerUtil::showDatePicker(
      [this](Picker&, const std::vector<int>&, const DateTime& picked) {
        if (controller_ == nullptr) return;
        // Zero-padded year, month and day: 7 March 2025 becomes "2025-03-07".
        controller_->changeDate(fmt::format("{:04}-{:02}-{:02}", picked.year(), picked.month(), picked.day()));
        // The key built in refresh() holds no date, so two days with the same font size, modes and
        // colour give the same string. The old key is therefore emptied before refreshing.
        eventsKey_.clear();
        refresh();
      },
      LanguageService::tr("noteSelectDate"), at);
}

// Reads controller_ untested, so it is to be called through the flushed wrapper of the tool bar.
// The focused line's colour and the card's background are the dialog's starting values.
void EditorPage::openColors() {
  const auto& lines = controller_->lines();
  // A focus index outside the lines, such as -1 or any index into an empty list, gives no line
  // colour.
  const int focus = controller_->focusIndex();
  const auto line = focus >= 0 && focus < static_cast<int>(lines.size())
                        ? lines[static_cast<std::size_t>(focus)].look.color
                        : std::nullopt;
  const auto bg = controller_->bgColor();
  if (controller_->readonly()) {
    controller_->toggleBgColor(std::nullopt);  // refused with the read-only warning
    return;
  }
  // The first callback sets the card's background, the second the colour of the selected lines. An
  // empty choice is passed on as no colour.
  DialogUtil::showColorMultiDialog(
      [this](std::optional<Color> color) {
        if (controller_) controller_->toggleBgColor(color ? std::optional(color->value()) : std::nullopt);
      },
      [this](std::optional<Color> color) {
        if (controller_) controller_->toggleSelectColor(color ? std::optional(color->value()) : std::nullopt);
      },
      line ? std::optional(Color(*line)) : std::nullopt, bg ? std::optional(Color(*bg)) : std::nullopt);
}

// Expects a controller; refresh() has tested it. Without a background colour of its own the card
// takes the theme's cardBg. Doubled braces in the format string come out as single CSS braces.
void EditorPage::styleCard() {
  const Color bg = controller_->bgColor() ? Color(*controller_->bgColor()) : ZQColors::getColor("cardBg");
  setCardCss(
      fmt::format(
          "#editor-page {{ background-color: {}; }}\n"
          "#editor-first-card {{ background-color: {}; border-radius: {}px; box-shadow: 0 2px 6px {}; }}\n"
          "#editor-first-card scrolledwindow, #editor-first-card viewport {{ background-color: transparent; border: none; }}\n",
          ZQColors::getColor("bodyBg").toCss(), bg.toCss(), px(15), ZQColors::getColor("normalShadow").toCss()),
      true);
}

void EditorPage::refresh() {
  if (controller_ == nullptr) return;
  auto* config = CalendarConfigService::maybe();
  const bool todo = config == nullptr || config->cellTodoMode();
  const bool index = config != nullptr && config->cellShowIndex();
  // One style serves both the events and the rows, so font size and colour match across the card.
  const TextStyle style = dayTextStyle(controller_->fontSize(), controller_->bgColor());

  showDayEvents(*events_, fmt::format("{}|{}|{}|{}", controller_->fontSize(), todo, index, style.color.value()), style,
                todo, index);

  LineText::Options rowOptions;
  rowOptions.textStyle = style;
  rowOptions.todoMode = todo;
  rowOptions.showIndex = index;
  rowOptions.eventCount = static_cast<int>(controller_->dayEvents().size());
  rowOptions.onToggle = [this](int i, bool value) {
    if (controller_) controller_->toggleComplete(i, value);
  };
  rowOptions.onTap = [this](int i, int offset) {
    if (controller_) controller_->onTapLine(i, offset);
  };
  rows_->setOptions(std::move(rowOptions));
  field_->setReadonly(controller_->readonly());
  rows_->setLines(controller_->lines(), controller_->focusIndex(), controller_->isEditing());

  // An unparsable date leaves the title empty.
  const auto day = DayEditorCommon::parseDay(controller_->editorDate());
  const std::string shown =
      day ? DateFormatter::formatSkeleton("yMMMd", LanguageService::getInstance().getLocale(), *day) : std::string();
  const TextStyle title = ZQTextStyles::textLeadNormal_Powerful18();
  // The mask keeps the low 24 bits, as the markup colour has six digits: 0xFF00000F gives
  // "#00000F". The date text is escaped because a localised "&" or "<" would break the markup.
  date_.set_markup(fmt::format("<span font=\"{} {}px\" weight=\"{}\" foreground=\"{}\">{}</span>", title.fontFamily,
                               static_cast<int>(title.fontSize * scaleFactor), title.fontWeight,
                               fmt::format("#{:06X}", title.color.value() & 0xFFFFFFu), Glib::Markup::escape_text(shown).raw()));
  styleCard();
}

}  // namespace moravin
