#include "modules/editor/pages/editor_page.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "components/button/border_gradient_button.h"
#include "components/button/border_icon_button.h"
#include "components/button/zq_back_button.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/picker_util.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/editor/controllers/day_editor_common.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/editor/views/line_event_list.h"
#include "modules/editor/views/line_text.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_config_service.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr unsigned kCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

int px(double v) { return static_cast<int>(v * scaleFactor); }

TextStyle rowsStyle(int fontSize) {
  TextStyle style = ZQTextStyles::textBody16();
  style.fontSize = fontSize;
  style.height = 2.0;
  style.letterSpacing = 0;
  return style;
}

std::string routeDate() {
  Navigator* nav = Navigator::root();
  if (nav == nullptr) return {};
  const auto found = nav->parameters().find("date");
  return found == nav->parameters().end() ? std::string() : found->second;
}

}  // namespace

EditorPage::EditorPage(std::string date, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), close_(std::move(close)) {
  set_name("editor-page");
  EditorController::Deps deps;
  // The same event editors and history as the day editor's card.
  deps.openEventEditor = [](DayEventEditorRequest request) { EditorPage2::openEventEditor(std::move(request)); };
  deps.openHistory = [](const std::string& id, std::function<void()> onRecover) {
    EditorPage2::openHistory(id, std::move(onRecover));
  };
  deps.routeDate = &routeDate;
  Registry::instance().remove<EditorController>(true);
  controller_ = &Registry::instance().put(std::make_unique<EditorController>(std::move(date), std::move(deps)));

  field_ = std::make_unique<LineTextField>(controller_->field(), controller_->focusNode());
  events_ = Gtk::make_managed<LineEventList>(LineEventList::Options{});
  rows_ = Gtk::make_managed<LineText>(*field_);

  pack_start(header_, Gtk::PACK_SHRINK);
  content_.pack_start(*events_, Gtk::PACK_SHRINK);
  content_.pack_start(*rows_, Gtk::PACK_SHRINK);
  content_.set_margin_start(px(8));
  content_.set_margin_end(px(8));
  content_.set_margin_top(px(8));
  content_.set_margin_bottom(px(20));
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(content_);
  card_.add(scroll_);
  card_.set_name("editor-first-card");
  card_.set_margin_start(px(20));
  card_.set_margin_end(px(20));
  card_.set_margin_top(px(20));
  card_.set_margin_bottom(px(15));
  card_.set_vexpand(true);
  // A click on the card outside the rows brings the field back on the focused row.
  card_.signal_button_release_event().connect([this](GdkEventButton*) {
    if (controller_ != nullptr && !field_->has_focus()) controller_->onTapOutside();
    return false;
  });
  pack_start(card_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(bottom_, Gtk::PACK_SHRINK);

  lifetime_.add(controller_->signalUpdate().connect([this] { refresh(); }));
  lifetime_.add(controller_->signalClosed().connect([this] { controller_ = nullptr; }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] {
    eventsKey_.clear();
    buildChrome();
    refresh();
  }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    eventsKey_.clear();
    buildChrome();
    refresh();
  }));
  buildChrome();
  refresh();
  show_all();
}

EditorPage::~EditorPage() {
  lifetime_.clear();
  if (controller_ != nullptr) {
    // What was typed on this turn reaches the rows before the close hook saves them.
    field_->flush();
    if (Registry::instance().find<EditorController>() == controller_) Registry::instance().remove<EditorController>(true);
  }
}

void EditorPage::saveAndClose() {
  field_->flush();
  if (controller_ == nullptr || !controller_->saveData()) return;
  if (close_) {
    close_();
    return;
  }
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(w)) {
      navigator->back();
      return;
    }
  }
}

void EditorPage::buildChrome() {
  if (controller_ == nullptr) return;
  for (Gtk::Widget* child : header_.get_children()) {
    if (child != &date_) delete child;
  }
  for (Gtk::Widget* child : bottom_.get_children()) delete child;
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

  // Bottom bar.
  const Color border = ZQColors::getColor("editFunctionBorder");
  struct Tool {
    const char* icon;
    const char* name;
    std::function<void()> action;
  };
  const Tool tools[] = {
      {"iconvSelect", "editor-complete", [this] { controller_->toggleSelectComplete(); }},
      {"iconvColor", "editor-color", [this] { openColors(); }},
      {"iconvRepeat", "editor-event", [this] { controller_->onEventButton(EEventType::normal); }},
      {"iconvNotify", "editor-reminder", [this] { controller_->onEventButton(EEventType::reminder); }},
      {"iconvCountdown", "editor-countdown", [this] { controller_->onEventButton(EEventType::countdown); }},
      {"iconvHistory", "editor-history", [this] { controller_->history(); }},
  };
  bottom_.set_spacing(px(8));
  bottom_.set_margin_start(px(20));
  bottom_.set_margin_end(px(20));
  bottom_.set_margin_bottom(px(18));
  for (const Tool& tool : tools) {
    auto* button = Gtk::make_managed<BorderIconButton>(BorderIconButton::Options{
        .radius = 14 * scaleFactor,
        .icon = ZQImageLoader::getImage(tool.icon, border, ImageFormat::svg, px(15), px(15)),
        .borderColor = border,
        .onTap =
            [this, action = tool.action] {
              field_->flush();
              if (controller_ != nullptr) action();
            },
    });
    button->set_name(tool.name);
    bottom_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  TextStyle saveStyle = ZQTextStyles::textImportantNormal_White16();
  saveStyle.fontSize = 14;
  saveStyle.height = 1.4;
  auto* save = Gtk::make_managed<BorderGradientButton>(BorderGradientButton::Options{
      .text = LanguageService::tr("save"),
      .textStyle = saveStyle,
      .width = 62 * scaleFactor,
      .height = 28 * scaleFactor,
      .shadows = {BoxShadow{ZQColors::getColor("primary").withOpacity(0.4), 0, 2, 4, 0}},
      .borderColor = border,
      .onTap = [this] { saveAndClose(); },
  });
  save->set_name("editor-save");
  bottom_.pack_end(*save, Gtk::PACK_SHRINK);
  header_.show_all();
  bottom_.show_all();
}

void EditorPage::pickDate() {
  if (controller_ == nullptr) return;
  field_->flush();
  const auto day = DayEditorCommon::parseDay(controller_->editorDate());
  const DateTime at = day ? DateTime::local(static_cast<int>(day->year()), static_cast<int>(unsigned(day->month())),
                                            static_cast<int>(unsigned(day->day())))
                          : DateTime::local(2000);
  PickerUtil::showDatePicker(
      [this](Picker&, const std::vector<int>&, const DateTime& picked) {
        if (controller_ == nullptr) return;
        controller_->changeDate(fmt::format("{:04}-{:02}-{:02}", picked.year(), picked.month(), picked.day()));
        eventsKey_.clear();
        refresh();
      },
      LanguageService::tr("noteSelectDate"), at);
}

void EditorPage::openColors() {
  const auto& lines = controller_->lines();
  const int focus = controller_->focusIndex();
  const auto line = focus >= 0 && focus < static_cast<int>(lines.size())
                        ? lines[static_cast<std::size_t>(focus)].look.color
                        : std::nullopt;
  const auto bg = controller_->bgColor();
  if (controller_->readonly()) {
    controller_->toggleBgColor(std::nullopt);  // refused with the read-only warning
    return;
  }
  DialogUtil::showColorMultiDialog(
      [this](std::optional<Color> color) {
        if (controller_) controller_->toggleBgColor(color ? std::optional(color->value()) : std::nullopt);
      },
      [this](std::optional<Color> color) {
        if (controller_) controller_->toggleSelectColor(color ? std::optional(color->value()) : std::nullopt);
      },
      line ? std::optional(Color(*line)) : std::nullopt, bg ? std::optional(Color(*bg)) : std::nullopt);
}

void EditorPage::styleCard() {
  const Color bg = controller_->bgColor() ? Color(*controller_->bgColor()) : ZQColors::getColor("cardBg");
  if (!css_) {
    css_ = Gtk::CssProvider::create();
    get_style_context()->add_provider(css_, kCssPriority);
    card_.get_style_context()->add_provider(css_, kCssPriority);
  }
  try {
    css_->load_from_data(fmt::format(
        "#editor-page {{ background-color: {}; }}\n"
        "#editor-first-card {{ background-color: {}; border-radius: {}px; box-shadow: 0 2px 6px {}; }}\n"
        "#editor-first-card scrolledwindow, #editor-first-card viewport {{ background-color: transparent; border: none; }}\n",
        ZQColors::getColor("bodyBg").toCss(), bg.toCss(), px(15), ZQColors::getColor("normalShadow").toCss()));
  } catch (const Glib::Error& e) {
    Logger::warning("editor", "page style rejected: {}", e.what().raw());
  }
}

void EditorPage::refresh() {
  if (controller_ == nullptr) return;
  auto* config = CalendarConfigService::maybe();
  const bool todo = config == nullptr || config->cellTodoMode();
  const bool index = config != nullptr && config->cellShowIndex();
  const TextStyle style = rowsStyle(controller_->fontSize());

  std::string eventsKey = fmt::format("{}|{}|{}|{}", controller_->fontSize(), todo, index, style.color.value());
  for (const auto& e : controller_->dayEvents()) {
    eventsKey += fmt::format("|{}:{}:{}", e->ev_unique_id.value_or(""), e->ev_content.value_or(""),
                             controller_->isEventCompleted(*e));
  }
  if (eventsKey != eventsKey_) {
    eventsKey_ = eventsKey;
    LineEventList::Options options;
    options.textStyle = style;
    options.todoMode = todo;
    options.showIndex = index;
    options.isCompleted = [this](const EventTable& e) { return controller_ && controller_->isEventCompleted(e); };
    options.onToggle = [this](const std::shared_ptr<EventTable>& e, bool v) {
      if (controller_) controller_->toggleEventComplete(e, v);
    };
    options.onTap = [this](const std::shared_ptr<EventTable>& e) {
      if (controller_) controller_->onTapEvent(e);
    };
    events_->setOptions(std::move(options));
    events_->setEvents(controller_->dayEvents());
  }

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

  const auto day = DayEditorCommon::parseDay(controller_->editorDate());
  const std::string shown =
      day ? DateFormatter::formatSkeleton("yMMMd", LanguageService::getInstance().getLocale(), *day) : std::string();
  const TextStyle title = ZQTextStyles::textLeadNormal_Powerful18();
  date_.set_markup(fmt::format("<span font=\"{} {}px\" weight=\"{}\" foreground=\"{}\">{}</span>", title.fontFamily,
                               static_cast<int>(title.fontSize * scaleFactor), title.fontWeight,
                               fmt::format("#{:06X}", title.color.value() & 0xFFFFFFu), Glib::Markup::escape_text(shown).raw()));
  styleCard();
}

}  // namespace moravin
