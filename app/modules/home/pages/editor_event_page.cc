#include "modules/home/pages/editor_event_page.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "components/button/border_icon_button.h"
#include "components/button/gradient_button.h"
#include "components/common/common_scroll_view.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/picker_util.h"
#include "components/picker/zq_date_picker.h"
#include "components/textfield/borderless_text_field.h"
#include "framework/ui/keyboard_on_show.h"
#include "framework/ui/named_widget.h"
#include "modules/home/views/editor/editor_click_bar_v.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/home/views/editor/event_delete_menu.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/recurrence_helper.h"
#include "utils/audio_util/audio_util.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

EditorDialogs*& installedDialogs() {
  static EditorDialogs* dialogs = nullptr;
  return dialogs;
}

std::string tr(std::string_view key) { return LanguageService::tr(key); }

// The pages alive now, oldest first, for saveOpenEditors().
std::vector<EditorEventPage*>& livePages() {
  static std::vector<EditorEventPage*> pages;
  return pages;
}

guint16 channel(int c) { return static_cast<guint16>(c * 257); }

}  // namespace

EditorDialogs* EditorDialogs::get() { return installedDialogs(); }
void EditorDialogs::install(EditorDialogs* dialogs) { installedDialogs() = dialogs; }

EditorEventPage::EditorEventPage(EditorEventParams params, std::function<void()> close,
                                 EditorEventController::Deps deps)
    : EditorEventPage(std::move(params), std::move(close), std::move(deps), DeferStart{}) {
  start();
}

EditorEventPage::EditorEventPage(EditorEventParams params, std::function<void()> close,
                                 EditorEventController::Deps deps, DeferStart)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      params_(std::move(params)),
      controller_(std::make_shared<EditorEventController>(std::move(deps))),
      close_(std::move(close)) {
  EditorStyle::install();
  EditorStyle::addClass(*this, "editor-page");
  // On a later turn: the control that reported the change (a picker, a switch) is among
  // what the rebuild replaces, and must not be destroyed inside its own handler.
  lifetime_.add(controller_->signalUpdate().connect([this] { scheduleRebuild(); }));
  lifetime_.add(controller_->isComplete.signalChanged().connect([this](const bool&) { restyleTitle(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuildAll(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuildAll(); }));
  livePages().push_back(this);
}

EditorEventPage::~EditorEventPage() {
  std::erase(livePages(), this);
  lifetime_.clear();
  // Delayed menu actions captured this page.
  controller_->lifetime().clear();
}

void EditorEventPage::start() {
  buildStatic();
  controller_->initData(params_.date, params_.uniqueId, kind(), params_.needSync, params_.text);
  pendingRebuild_.disconnect();
  rebuild();
  // New or stored alike, the title is where one starts typing.
  KeyboardOnShow::install(*this, [this] { return titleField_; });
}

void EditorEventPage::rebuildAll() {
  // Taken before the old page goes: once its controls are freed the keyboard is nowhere,
  // and the next key (a desktop switching to its dark theme while one tabs through the
  // pickers) would be lost.
  const KeyboardPlace keep = keyboardPlace();
  buildStatic();
  rebuild(keep);
}

void EditorEventPage::scheduleRebuild() {
  if (pendingRebuild_.connected()) return;
  pendingRebuild_ = lifetime_.idle([this] { rebuild(); });
}

Gtk::Box* EditorEventPage::card() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  EditorStyle::addClass(*box, "editor-card");
  return box;
}

// The header, the title card and the save button: built once per theme or language, so
// that typing in the title is never interrupted by a rebuild.
void EditorEventPage::buildStatic() {
  const bool hadFocus = titleField_ && titleField_->has_focus();
  for (Gtk::Widget* child : get_children()) {
    if (child == &dynamic_) {
      remove(dynamic_);
    } else {
      delete child;
    }
  }
  for (Gtk::Widget* child : dynamic_.get_children()) delete child;
  startCell_ = endCell_ = nullptr;
  repeatBar_ = nullptr;
  plainEnd_ = nullptr;

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  header->set_size_request(-1, scaledPx(45));
  deleteMenu_ = Gtk::make_managed<EventDeleteMenu>(
      EventDeleteMenuActions{[this] { deleteCurrent(); }, [this] { deleteFuture(); }, [this] { deleteAll(); }},
      controller_->lifetime());
  deleteMenu_->set_margin_start(scaledPx(10));
  deleteMenu_->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*deleteMenu_, false, false);
  WidgetPlaceLog::follow(*deleteMenu_, "event editor delete");
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  headerTitle_.set_text(tr(headerKey()));
  EditorStyle::addClass(headerTitle_, "editor-header-title");
  if (headerTitle_.get_parent()) headerTitle_.get_parent()->remove(headerTitle_);
  drag->add(headerTitle_);
  header->pack_start(*drag, true, true);
  auto* closeButton = Gtk::make_managed<Gtk::Button>();
  EditorStyle::addClass(*closeButton, "editor-flat");
  closeButton->add(*EditorStyle::icon("iconClose", 20, "textPowerful"));
  closeButton->set_margin_end(scaledPx(10));
  closeButton->set_valign(Gtk::ALIGN_CENTER);
  closeButton->signal_clicked().connect([this] {
    if (close_) close_();
  });
  header->pack_end(*closeButton, false, false);
  pack_start(*header, false, false);

  // Title card.
  titleCard_ = card();
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(15));
  inner->set_margin_start(scaledPx(15));
  inner->set_margin_end(scaledPx(15));
  inner->set_margin_top(scaledPx(15));
  inner->set_margin_bottom(scaledPx(15));
  BorderlessTextFieldOptions fieldOptions;
  fieldOptions.maxLength = 100;
  fieldOptions.fillColor = ZQColors::getColor("textFill2");
  fieldOptions.hintText = tr("notifyHint");
  TextStyle style = ZQTextStyles::textMain14();
  style.fontSize = 14;
  style.height = 1.3;
  style.color = ZQColors::getColor(titleColorKey());
  fieldOptions.style = style;
  std::shared_ptr<TextEditingController> text(controller_, &controller_->titleController);
  std::shared_ptr<FocusNode> focus(controller_, &controller_->titleFocusNode);
  titleField_ = Gtk::make_managed<BorderlessTextField>(text, focus, fieldOptions);
  // Enter in the title saves, as the save button does.
  titleField_->signal_activate().connect([this] { save(); });
  inner->pack_start(*titleField_, false, false);
  WidgetPlaceLog::follow(*titleField_, "event editor title");
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(15));
  BorderIconButtonOptions check;
  check.radius = 14 * scaleFactor;
  check.icon = EditorStyle::icon("iconvSelect", 14, "white");
  check.borderColor = ZQColors::getColor("cardBg");
  check.onTap = [this] { onCheck(); };
  buttons->pack_start(*Gtk::make_managed<BorderIconButton>(check), false, false);
  BorderIconButtonOptions colour;
  colour.radius = 14 * scaleFactor;
  colour.icon = EditorStyle::icon("iconvColor", 14, "white");
  colour.borderColor = ZQColors::getColor("cardBg");
  colour.onTap = [this] { onTextColor(); };
  buttons->pack_start(*Gtk::make_managed<BorderIconButton>(colour), false, false);
  inner->pack_start(*buttons, false, false);
  titleCard_->pack_start(*inner, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->pack_start(*titleCard_, false, false);
  dynamic_.set_margin_top(scaledPx(20));
  column->pack_start(dynamic_, false, false);

  GradientButtonOptions saveOptions;
  saveOptions.text = tr("save");
  saveOptions.height = 42 * scaleFactor;
  saveOptions.onTap = [this] { save(); };
  save_ = Gtk::make_managed<GradientButton>(saveOptions);
  WidgetPlaceLog::follow(*save_, "event editor save");
  save_->set_name("event-editor-save");
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  footer->set_margin_start(scaledPx(20));
  footer->set_margin_end(scaledPx(20));
  footer->set_margin_top(scaledPx(20));
  footer->set_margin_bottom(scaledPx(30));
  footer->pack_start(*save_, false, false);

  CommonScrollViewOptions scrollOptions;
  scrollOptions.children = {column};
  scrollOptions.padding = Insets{20 * scaleFactor, 20 * scaleFactor, 20 * scaleFactor, 16 * scaleFactor};
  scrollOptions.crossAxisAlignment = CrossAxisAlignment::stretch;
  auto* scroll = Gtk::make_managed<CommonScrollView>(scrollOptions);
  // The keyboard moving to a control (Tab) brings its whole card into view with the gap
  // around it: the toolkit scrolls only as far as the control itself, and a card low in
  // the body (the WeChat card) stayed cut at the bottom. After the toolkit's own scroll,
  // which runs as the viewport learns of the new focus.
  if (auto* viewport = dynamic_cast<Gtk::Container*>(scroll->scroller().get_child())) {
    viewport->signal_set_focus_child().connect(
        [this, scroll, column](Gtk::Widget*) { showFocusedCard(*scroll, *column); }, true);
  }
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  EditorStyle::addClass(*body, "editor-body");
  body->pack_start(*scroll, true, true);
  body->pack_end(*footer, false, false);
  pack_start(*body, true, true);
  show_all();
  restyleTitle();
  if (hadFocus) titleField_->grab_focus();
}

void EditorEventPage::showFocusedCard(CommonScrollView& scroll, Gtk::Box& column) {
  // The card: the column's child on the way to the focus, or the child of the cards
  // that follow the title card. (The window learns of the new focus only after its
  // containers did.)
  Gtk::Widget* card = column.get_focus_child();
  if (card == &dynamic_) card = dynamic_.get_focus_child();
  if (card == nullptr) return;
  if (card->get_allocated_height() <= 1) {
    // A card built just now (a rebuild gave the keyboard back to its control) has no
    // place yet: it is brought into view once it has one.
    auto once = std::make_shared<sigc::connection>();
    *once = card->signal_size_allocate().connect([this, &scroll, &column, once](Gtk::Allocation&) {
      once->disconnect();
      showFocusedCard(scroll, column);
    });
    return;
  }
  int x = 0, y = 0;
  if (!card->translate_coordinates(scroll.column(), 0, 0, x, y)) return;
  y += scroll.column().get_allocation().get_y();  // the scroll view's padding above the column
  const double gap = scaledPx(20);
  scroll.scroller().get_vadjustment()->clamp_page(std::max(0.0, y - gap), y + card->get_allocated_height() + gap);
}

void EditorEventPage::restyleTitle() {
  if (!titleField_) return;
  EditorEventController& c = *controller_;
  Pango::AttrList attrs;
  std::optional<Color> colour;
  if (c.titleColor) colour = Color(*c.titleColor);
  if (c.isComplete()) {
    auto strike = Pango::Attribute::create_attr_strikethrough(true);
    attrs.insert(strike);
    if (colour) {
      auto alpha = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(0x7FFF));
      attrs.insert(alpha);
    } else {
      colour = ZQColors::getColor("disable");
    }
  }
  if (colour) {
    auto fg = Pango::Attribute::create_attr_foreground(channel(colour->red()), channel(colour->green()),
                                                       channel(colour->blue()));
    attrs.insert(fg);
  }
  titleField_->set_attributes(attrs);
}

std::vector<EditorMenuEntry> EditorEventPage::repeatMenu() {
  EditorEventController& c = *controller_;
  const auto entries = c.repeatEntries();
  const auto highlight = c.repeatHighlight(entries);
  std::vector<EditorMenuEntry> menu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RecurrencePickerData data = entries[i];
    EditorMenuEntry entry;
    entry.text = RecurrenceHelper::getRepeatTypeString(data.startDate, data.type, data.lunar, data.customCount);
    entry.current = highlight == i;
    const bool custom = data.type == ERepeatType::customday || data.type == ERepeatType::customweek ||
                        data.type == ERepeatType::custommonth || data.type == ERepeatType::customyear;
    if (custom) {
      // After the menu has gone, so the picker opens over the editor.
      entry.action = [this] { controller_->lifetime().timeout(1, [this] { onCustomRecurrence(); }); };
    } else {
      entry.action = [this, data] { controller_->chooseRepeat(data.type, data.lunar); };
    }
    menu.push_back(std::move(entry));
  }
  return menu;
}

std::vector<EditorMenuEntry> EditorEventPage::endMenu() {
  const auto texts = RecurrenceHelper::getEndTimes();
  std::vector<EditorMenuEntry> menu;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int index = static_cast<int>(i);
    menu.push_back(EditorMenuEntry{texts[i], index == controller_->endTimeType, [this, index] {
                                     controller_->chooseEndTime(index);
                                     if (index == 1) controller_->setEndDate(std::nullopt);
                                     if (index == 2) onRepeatCount();
                                   }});
  }
  return menu;
}

EditorEventPage::KeyboardPlace EditorEventPage::keyboardPlace() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
  if (focus == nullptr) return {};
  if (focus->is_ancestor(*this) && focus->get_name().find("event-editor-") == 0) return {focus->get_name(), false};
  if (!focus->is_ancestor(*this) && !lastControl_.empty()) return {lastControl_, true};
  return {};
}

void EditorEventPage::rebuild() { rebuild(keyboardPlace()); }

void EditorEventPage::rebuild(const KeyboardPlace& keep) {
  pendingRebuild_.disconnect();
  if (closed_) return;
  // A value picked by the keyboard rebuilds the rows: the keyboard stays on the control it
  // picked with (its replacement has the same name) instead of falling out of the editor.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  for (Gtk::Widget* child : dynamic_.get_children()) delete child;
  EditorEventController& c = *controller_;
  auto* dates = card();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_margin_start(scaledPx(15));
  row->set_margin_end(scaledPx(15));
  row->set_homogeneous(false);

  EditorClickBarVOptions start;
  start.title = tr("notifyStartDate");
  start.date = c.startDate;
  start.isDatePicker = true;
  start.onChanged = [this](std::optional<DateTime> d) {
    if (d) controller_->setStartDate(*d);
  };
  startCell_ = Gtk::make_managed<EditorClickBarV>(start);
  // Named where the keyboard lands on them.
  if (ZQDatePicker* picker = startCell_->datePicker()) picker->button().set_name("event-editor-start");
  row->pack_start(*startCell_, true, true);
  // Drawn in its full 9.5 x 56.5 box (fitted into a square it became a sliver that hardly
  // showed), in the theme's strong text colour on the dark card.
  auto* arrow = ZQImageLoader::getImage(
      "arrowRightH",
      ThemeService::getInstance().isDarkMode() ? std::optional<Color>(ZQColors::getColor("textPowerful"))
                                               : std::nullopt,
      ImageFormat::svg, scaledPx(9.5), scaledPx(56.5));
  arrow->set_size_request(scaledPx(9.5), scaledPx(56.5));
  arrow->set_margin_start(scaledPx(8));
  arrow->set_margin_end(scaledPx(8));
  row->pack_start(*arrow, false, false);
  plainEnd_ = nullptr;
  endCell_ = nullptr;
  if (c.repeatType == ERepeatType::none && !c.isLunar) {
    plainEnd_ = Gtk::make_managed<Gtk::Label>(tr("notifyRecurrenceNone"));
    plainEnd_->set_xalign(1);
    EditorStyle::addClass(*plainEnd_, "editor-plain-end");
    row->pack_start(*plainEnd_, true, true);
  } else {
    EditorClickBarVOptions end;
    const bool count = c.endTimeType == static_cast<int>(EEndTimeType::count);
    end.title = tr(count ? "notifyCount" : "notifyEndDate");
    end.hasMenu = true;
    end.items = endMenu();
    end.alignEnd = true;
    if (count) {
      end.value = c.getEndTimeString();
      end.onChanged = [this](std::optional<DateTime>) { onRepeatCount(); };
    } else {
      end.isDatePicker = true;
      end.date = c.endDate;
      end.onChanged = [this](std::optional<DateTime> d) { controller_->setEndDate(d); };
    }
    endCell_ = Gtk::make_managed<EditorClickBarV>(end);
    row->pack_start(*endCell_, true, true);
    if (ZQDatePicker* picker = endCell_->datePicker()) WidgetPlaceLog::follow(picker->button(), "event editor end date");
  }
  dates->pack_start(*row, false, false);
  repeatBar_ = Gtk::make_managed<EditorClickBar>(
      repeatMenu(), tr("cfgDispMonth"),
      RecurrenceHelper::getRepeatTypeString(RecordStamp::toLocalDateTime(c.startDate), c.repeatType, c.isLunar,
                                            c.customCount),
      EditorStyle::icon("iconeRepeat", 18, std::nullopt), EditorRowShape::bottom);
  dates->pack_start(*repeatBar_, false, false);
  WidgetPlaceLog::follow(repeatBar_->face(), "event editor repeat");
  repeatBar_->face().set_name("event-editor-repeat");
  dynamic_.pack_start(*dates, false, false);
  buildExtraCards(dynamic_);
  dynamic_.show_all();
  restyleTitle();
  // Every named control tells which one the keyboard was last on.
  for (const char* name : {"event-editor-start", "event-editor-repeat", "event-editor-time", "event-editor-advances"}) {
    if (Gtk::Widget* control = findNamed(dynamic_, name)) {
      control->signal_focus_in_event().connect([this, name](GdkEventFocus*) {
        lastControl_ = name;
        return false;
      });
    }
  }
  if (keep.control.empty() || window == nullptr) return;
  const Glib::ustring focused = keep.control;
  if (!keep.inPicker) {
    if (Gtk::Widget* again = findNamed(*this, focused)) again->grab_focus();
    return;
  }
  // The picker closes on a later turn (its close was asked before this rebuild) and finds
  // its opener gone: the keyboard would go nowhere. Once it closed, the rebuilt control
  // takes it, unless the keyboard went somewhere meanwhile.
  lifetime_.idle([this, window, focused] {
    if (window->get_focus() != nullptr) return;
    if (Gtk::Widget* again = findNamed(dynamic_, focused); again != nullptr && again->get_mapped()) again->grab_focus();
  });
}

std::string EditorEventPage::plainEndText() const { return plainEnd_ ? std::string(plainEnd_->get_text()) : ""; }

void EditorEventPage::onCheck() {
  if (controller_->toggleComplete()) AudioUtil::playTone();
}

void EditorEventPage::onTextColor() {
  std::optional<Color> current;
  if (controller_->titleColor) current = Color(*controller_->titleColor);
  auto alive = controller_->lifetime().wrap<std::optional<Color>>([this](std::optional<Color> picked) {
    controller_->setTitleColor(picked ? std::optional<std::uint32_t>(picked->value()) : std::nullopt);
    restyleTitle();
  });
  DialogUtil::showColorPickerDialog(alive, current);
}

void EditorEventPage::onRepeatCount() {
  auto done = controller_->lifetime().wrap<long long>([this](long long n) { controller_->setRepeatCount(n); });
  DialogUtil::showNumberPickerDialog(done, controller_->repeatCount ? std::optional<long long>(*controller_->repeatCount)
                                                                   : std::nullopt);
}

void EditorEventPage::onCustomRecurrence() {
  EditorEventController& c = *controller_;
  int unit = 0;
  if (c.repeatType == ERepeatType::customweek) unit = 1;
  if (c.repeatType == ERepeatType::custommonth) unit = 2;
  if (c.repeatType == ERepeatType::customyear) unit = 3;
  const int interval = static_cast<int>(std::clamp<int64_t>(c.customCount.value_or(1), 1, 99)) - 1;
  auto done = controller_->lifetime().wrap<const std::array<int, 2>&, const std::vector<EWeek>&>(
      [this](const std::array<int, 2>& picked, const std::vector<EWeek>& weeks) {
        controller_->applyCustomRepeat(picked[0], picked[1], weeks);
      });
  PickerUtil::showCustomRepeatPicker2(done, {interval, unit}, c.weeks);
}

bool EditorEventPage::saveOpenEditors(bool keepPassed) {
  bool allSaved = true;
  // A copy: a save closes its dialog, and a page may go while the others save.
  const std::vector<EditorEventPage*> pages = livePages();
  for (EditorEventPage* page : pages) {
    if (std::find(livePages().begin(), livePages().end(), page) == livePages().end()) continue;
    if (StringUtil::trim(page->controller_->titleController.text()).empty()) continue;
    const std::string id = page->controller_->saveEvent(page->kind(), keepPassed);
    if (id.empty()) {
      allSaved = false;
      continue;
    }
    if (page->params_.onSaved) page->params_.onSaved(id);
  }
  return allSaved;
}

void EditorEventPage::save() {
  const std::string id = controller_->saveEvent(kind());
  if (id.empty()) return;
  if (params_.onSaved) params_.onSaved(id);
  if (close_) close_();
}

void EditorEventPage::finishDeletion(const std::optional<std::string>& id) {
  if (!id) return;  // the write failed: the editor stays open with its warning
  if (!id->empty() && params_.onDeleted) params_.onDeleted(*id);
  if (close_) close_();
}

void EditorEventPage::deleteCurrent() { finishDeletion(controller_->deleteCurrentEvent()); }
void EditorEventPage::deleteFuture() { finishDeletion(controller_->deleteFutureEvent()); }
void EditorEventPage::deleteAll() { finishDeletion(controller_->deleteEvent()); }

}  // namespace moravin
