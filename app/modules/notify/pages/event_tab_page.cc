#include "modules/notify/pages/event_tab_page.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <fmt/format.h>

#include "components/button/floating_add_button.h"
#include "components/common/loading_empty2.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "framework/ui/back_key.h"
#include "init/constants.h"
#include "modules/home/pages/editor_event_opener.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/main/pages/main_page.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/record_stamp.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

int s(double px) { return EditorStyle::px(px); }

void clear(Gtk::Container& box) {
  for (Gtk::Widget* child : box.get_children()) delete child;
}

std::string today(const EventTabController&) {
  return RecordStamp::dayText(RecordStamp::toDateTime(RecordClock::now()));
}

}  // namespace

EventTabPage::EventTabPage(EventTabController& controller, const char* titleKey, const char* emptyKey,
                           const char* emptyImage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(controller), titleKey_(titleKey), emptyKey_(emptyKey),
      emptyImage_(emptyImage) {
  EditorStyle::install();
  get_style_context()->add_class("event-tab");
  background_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  caption_.set_size_request(-1, s(30));
  title_.set_size_request(-1, s(48));
  pack_start(caption_, false, false);
  pack_start(title_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  grid_.set_row_spacing(s(10));
  grid_.set_column_spacing(s(10));
  grid_.set_column_homogeneous(true);
  grid_.set_margin_start(s(10));
  grid_.set_margin_end(s(10));
  grid_.set_margin_top(s(10));
  grid_.set_margin_bottom(s(10));
  scroller_.add(grid_);
  body_.add(scroller_);
  pack_start(body_, true, true);
  lifetime_.add(controller_.signalUpdate().connect([this] {
    if (!pending_.connected()) pending_ = lifetime_.idle([this] { rebuild(); });
  }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  lifetime_.add(BackKey::intercept([this] { return onBackKey(); }));
  // A new window width changes the number of columns.
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    Gtk::Widget* top = get_toplevel();
    const double width = top ? top->get_allocated_width() : get_allocated_width();
    if (EventTabController::columnCount(width, scaleFactor) != columns_ && !resize_.connected()) {
      resize_ = lifetime_.idle([this, width] { controller_.onWindowMove(width); });
    }
  });
}

EventTabPage::~EventTabPage() { lifetime_.clear(); }

bool EventTabPage::refused() const {
  SubAccountService* subs = Registry::instance().find<SubAccountService>();
  if (subs && subs->isCurrentSubReadonly()) {
    ToastUtil::waring(LanguageService::tr("subAccountReadonly"));
    return true;
  }
  return false;
}

void EventTabPage::onItemTap(const std::shared_ptr<EventTable>& event) {
  if (controller_.editMode() || !event) return;
  if (refused()) return;
  const LocalDateTime next = CalendarEventHelper::getNearestEventDate(*event);
  EditorEventOpener::open(controller_.kind(), {.uniqueId = event->ev_unique_id.value_or(""),
                                               .date = RecordStamp::dayText(RecordStamp::toDateTime(next)),
                                               .text = "",
                                               .needSync = true,
                                               .onSaved = nullptr,
                                               .onDeleted = nullptr});
}

void EventTabPage::onAddNotify() {
  if (refused()) return;
  EditorEventOpener::open(controller_.kind(), {.uniqueId = "", .date = today(controller_), .needSync = true});
}

void EventTabPage::onItemLongPress() {
  if (!controller_.editMode()) controller_.setEditMode(true);
}

void EventTabPage::onDelete(const std::shared_ptr<EventTable>& event) {
  if (refused()) return;
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr("confirm"),
      [this, id, event] {
        controller_.deleteEvent(event);
        DialogUtil::close(*id);
      },
      LanguageService::tr("delete"), DialogAlertOptions{.content = LanguageService::tr("noteDelelteTips")});
}

bool EventTabPage::onBackKey() {
  if (!controller_.editMode() || !get_mapped()) return false;
  controller_.setEditMode(false);
  return true;
}

void EventTabPage::closeWindow() {
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* main = dynamic_cast<MainPage*>(w)) {
      main->confirmClose();
      return;
    }
  }
}

void EventTabPage::applyBackground() {
  const bool solid = SharedPref::getThemeColorSolid();
  const Color c = ZQColors::getColor(solid ? "primary" : "bodyBg");
  const double opacity = solid ? SharedPref::getThemeColorOpacity() * 0.3 : 0.3;
  background_->load_from_data(fmt::format(".event-tab {{ background-color: rgba({}, {}, {}, {:.3f}); }}", c.red(),
                                          c.green(), c.blue(), opacity));
}

void EventTabPage::rebuild() {
  pending_.disconnect();
  applyBackground();
  clear(caption_);
  caption_.pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  const Brightness brightness = ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light;
  caption_.pack_end(*Gtk::make_managed<WindowButtons>(brightness, [this] { closeWindow(); }), false, false);

  clear(title_);
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  if (controller_.editMode()) {
    auto* close = Gtk::make_managed<Gtk::Button>();
    EditorStyle::addClass(*close, "editor-flat");
    close->add(*EditorStyle::icon("iconClose", 25, "iconBorder"));
    close->set_margin_start(s(5));
    close->signal_clicked().connect([this] { controller_.setEditMode(false); });
    title_.pack_start(*close, false, false);
  } else {
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey_));
    label->get_style_context()->add_class("textLeadNormal_Powerful18");
    drag->add(*label);
  }
  title_.pack_start(*drag, true, true);

  clear(grid_);
  for (Gtk::Widget* w : body_.get_children()) {
    if (w != &scroller_) delete w;
  }
  columns_ = controller_.columnCount();
  const auto& events = controller_.events();
  emptyShown_ = events.empty();
  if (emptyShown_) {
    body_.add_overlay(*Gtk::make_managed<LoadingEmpty2>(emptyKey_, emptyImage_));
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    Gtk::Widget* item = buildItem(events[i]);
    grid_.attach(*item, static_cast<int>(i) % columns_, static_cast<int>(i) / columns_);
  }
  // Empty cells keep every column its share of the width when there are fewer cards.
  for (std::size_t i = events.size(); !events.empty() && i < static_cast<std::size_t>(columns_); ++i) {
    grid_.attach(*Gtk::make_managed<Gtk::Box>(), static_cast<int>(i), 0);
  }
  if (!controller_.editMode()) {
    auto* add = Gtk::make_managed<FloatingAddButton>(23 * scaleFactor, LanguageService::tr(titleKey_), [this] {
      controller_.closeEditMode();
      onAddNotify();
    });
    add->set_halign(Gtk::ALIGN_END);
    add->set_valign(Gtk::ALIGN_END);
    add->set_margin_end(s(20));
    add->set_margin_bottom(s(20));
    body_.add_overlay(*add);
  }
  show_all();
}

}  // namespace moravin
