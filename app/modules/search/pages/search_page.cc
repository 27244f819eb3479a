/*
 * Connects the controller's result lists to a list of drawn cards. An edit in the field runs
 * search() on the controller, whose update signal leads to refresh(); that builds new cards and
 * picks which stack child shows. A theme or language switch rebuilds the title row and the empty
 * view, while the query's text and focus live on in the controller. controller_ turns null once
 * the controller closes, which is why refresh(), buildTitle() and the key handling test it.
 */
#include "modules/search/pages/search_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "components/button/zq_back_button.h"
#include "components/common/loading_empty2.h"
#include "components/common/widget_place_log.h"
#include "components/dialog/dialog_util.h"
#include "components/textfield/search_text_field.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/search/controllers/search_controller.h"
#include "modules/search/views/search_event_item.h"
#include "modules/search/views/search_item.h"
#include "modules/search/views/search_result_list.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/record_stamp.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {


// A missing kind counts as 1, and a kind other than 2 or 3 also opens as a normal event, so each
// stored value has a result.
EEventType kindOf(const EventTable& event) {
  switch (event.ev_type.value_or(1)) {
    case 2:
      return EEventType::reminder;
    case 3:
      return EEventType::countdown;
    default:
      return EEventType::normal;
  }
}

}  // namespace

// The controller is found or registered first because the title field is built on its query
// objects. The first refresh() shows the results the controller already holds; with one registered
// earlier, these may come from a previous search.
SearchPage::SearchPage(Openers openers) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), openers_(std::move(openers)) {
  set_name("search-page");
  if (!openers_.day) openers_.day = [](const std::string& date) { ZIDeviviraEditorEntry::showCard(date); };
  if (!openers_.event) {
    openers_.event = [](EEventType kind, EditorEventParams params) { EditorEventOpener::open(kind, std::move(params)); };
  }
  auto& registry = Registry::instance();
  controller_ = registry.find<SearchController>();
  if (controller_ == nullptr) {
    controller_ = &registry.put(std::make_unique<SearchController>());
    ownsController_ = true;
  }

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  body->set_name("search-body");
  auto css = Gtk::CssProvider::create();
  css->load_from_data("#search-body { background-color: @bodyBg; }");
  body->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  list_ = Gtk::make_managed<SearchResultList>();
  states_.add(empty_, "empty");
  states_.add(*list_, "list");
  body->pack_start(states_, Gtk::PACK_EXPAND_WIDGET);
  title_.set_size_request(-1, scaledPx(56));
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(*body, Gtk::PACK_EXPAND_WIDGET);

  // searchedQuery_ still names the query of the cards on screen here, as refresh() sets it later.
  // With cards for "tea", a search for "tea " is equal after trimming and the scroll offset is
  // kept; "team" differs and it is not.
  lifetime_.add(controller_->signalUpdate().connect([this] { refresh(controller_->shownQuery() == searchedQuery_); }));
  lifetime_.add(controller_->signalClosed().connect([this] { controller_ = nullptr; }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] {
    buildTitle();
    buildEmpty();
    list_->invalidate();
  }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    buildTitle();
    buildEmpty();
    list_->invalidate();
  }));
  signal_key_press_event().connect(sigc::mem_fun(*this, &SearchPage::onKey), false);
  buildTitle();
  buildEmpty();
  refresh(false);
  show_all();
  // GtkStack does not switch to a child that is still hidden, so the choice refresh() made before
  // show_all() is made again now that both are shown.
  states_.set_visible_child(controller_->empty() ? "empty" : "list");
}

SearchPage::~SearchPage() {
  // Disconnected first, so that nothing the controller signals while it is removed runs into a
  // half-destroyed page.
  lifetime_.clear();
  // The registry may hold another controller by now; only the very one this page registered is
  // removed.
  if (ownsController_ && controller_ != nullptr && Registry::instance().find<SearchController>() == controller_) {
    Registry::instance().remove<SearchController>(true);
  }
}

// Replaces the whole row. The new field gets the same text and focus objects as the old one, so a
// typed query survives the rebuild.
void SearchPage::buildTitle() {
  if (controller_ == nullptr) return;
  for (Gtk::Widget* child : title_.get_children()) delete child;
  auto* field = Gtk::make_managed<SearchTextField>(controller_->queryController(), controller_->queryFocus(),
                                                   [this] {
                                                     if (controller_ != nullptr) controller_->search();
                                                   },
                                                   LanguageService::tr("search"));
  field->set_name("search-field");
  field->set_valign(Gtk::ALIGN_CENTER);
  field->set_margin_start(scaledPx(15));
  title_.pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
  auto* closeButton = Gtk::make_managed<ZQBackButton>([this] { close(); });
  closeButton->showCloseIcon();
  closeButton->set_name("search-close");
  WidgetPlaceLog::follow(*closeButton, "search close");
  closeButton->set_margin_start(scaledPx(6));
  closeButton->set_margin_end(scaledPx(9));
  title_.pack_start(*closeButton, Gtk::PACK_SHRINK);
  title_.show_all();
  // The old field took its keyboard focus with it when deleted; before the first focus, on_map()
  // sees to it instead.
  if (focused_) controller_->queryFocus()->requestFocus();
}

void SearchPage::buildEmpty() {
  for (Gtk::Widget* child : empty_.get_children()) delete child;
  // The view fills the body and places its picture and text itself: centred alignment
  // would shrink it to its empty drawing area and show nothing.
  auto* view = Gtk::make_managed<LoadingEmpty2>("noSearchData", "loadingEmptySearch");
  empty_.pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
  empty_.show_all();
}

// Makes every card anew, events ahead of day items. With no results the list is handed no cards
// and the empty state shows.
void SearchPage::refresh(bool keepOffset) {
  if (controller_ == nullptr) return;
  searchedQuery_ = controller_->shownQuery();
  std::vector<std::unique_ptr<SearchCard>> cards;
  cards.reserve(controller_->eventResults().size() + controller_->itemResults().size());
  for (const auto& event : controller_->eventResults()) {
    // The callback holds its own shared pointer, so the record stays alive for a tap even if the
    // service has dropped it from its list meanwhile.
    cards.push_back(std::make_unique<SearchEventItem>(searchedQuery_, event, [this, event] { onEventTap(event); }));
  }
  for (const auto& item : controller_->itemResults()) {
    cards.push_back(std::make_unique<SearchItem>(searchedQuery_, item, [this, item] { onItemTap(item); }));
  }
  list_->setCards(std::move(cards), keepOffset);
  states_.set_visible_child(controller_->empty() ? "empty" : "list");
  g_debug("search: %zu events, %zu days", controller_->eventResults().size(), controller_->itemResults().size());
}

void SearchPage::on_map() {
  Gtk::Box::on_map();
  // Once the query has had its first focus, a later map leaves the keyboard where it is.
  if (focused_) return;
  // The field takes the focus once the first frame is drawn.
  add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    focused_ = true;
    if (controller_ != nullptr) controller_->queryFocus()->requestFocus();
    g_debug("search query focused");  // typed keys reach the query from now on
    return false;
  });
}

bool SearchPage::onKey(GdkEventKey* event) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
  // The close button sits in the same row, so being inside title_ is not enough; the focus has to
  // be on an entry.
  const bool inQuery = focus != nullptr && focus->is_ancestor(title_) && dynamic_cast<const Gtk::Entry*>(focus);
  switch (event->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      // From the query down into the results, as in a desktop search box.
      return inQuery && states_.get_visible_child_name() == "list" && list_->takeKeyboard();
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      // Up from the first result (which the list passes on) goes back to the query.
      if (focus != &list_->canvas() || controller_ == nullptr) return false;
      controller_->queryFocus()->requestFocus();
      return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      list_->scrollBy(-list_->adjustment()->get_page_increment());
      return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      list_->scrollBy(list_->adjustment()->get_page_increment());
      return true;
    default:
      return focus == &list_->canvas() && typeInQuery(event);
  }
}

// Gives the query the focus and then replays the same key event on its entry, so the first
// character typed is not lost.
bool SearchPage::typeInQuery(GdkEventKey* event) {
  // Typing while the results have the keyboard goes on in the query, at its end, as in a
  // desktop search box; shortcuts and keys that type nothing stay with the results.
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0 || controller_ == nullptr) return false;
  // Keys without a character, such as the arrows, give 0 and are turned down; BackSpace is let
  // through by name because it prints nothing yet edits the query.
  const gunichar typed = gdk_keyval_to_unicode(event->keyval);
  if (event->keyval != GDK_KEY_BackSpace && (typed == 0 || !g_unichar_isprint(typed))) return false;
  controller_->queryFocus()->requestFocus();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto* entry = window != nullptr ? dynamic_cast<Gtk::Entry*>(window->get_focus()) : nullptr;
  if (entry == nullptr) return false;
  entry->set_position(-1);  // a keyboard focus selects the whole query, which the key would replace
  // gtk_widget_event() delivers to the entry alone and does not climb to its parents, so onKey()
  // is not entered a second time.
  return gtk_widget_event(GTK_WIDGET(entry->gobj()), reinterpret_cast<GdkEvent*>(event)) != 0;
}

// Goes back in the nearest Navigator around the page; without one, the topmost dialog is closed.
void SearchPage::close() {
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(w)) {
      navigator->back();
      return;
    }
  }
  DialogUtil::closeTop();
}

// The date comes from the record's id alone: "zqcal_mdays_20240229" opens "2024-02-29", while the
// same id ending in 20230229 names no real day and is only logged.
void SearchPage::onItemTap(const std::shared_ptr<ItemTable>& item) {
  const auto date = SearchController::dateOf(item->it_unique_id.value_or(""));
  if (!date) {
    Logger::info("search", "a day item without a readable date was tapped: {}", item->it_unique_id.value_or(""));
    return;
  }
  openers_.day(RecordStamp::dayText(*date));
}

// Without a sub-account service the tap counts as allowed and the editor opens.
void SearchPage::onEventTap(const std::shared_ptr<EventTable>& event) {
  if (SubAccountService* subs = SubAccountService::maybe(); subs != nullptr && subs->isCurrentSubReadonly()) {
    ToastUtil::waring(LanguageService::tr("subAccountReadonly"));
    return;
  }
  const LocalDateTime next = CalendarEventHelper::getNearestEventDate(*event);
  openers_.event(kindOf(*event), EditorEventParams{.uniqueId = event->ev_unique_id.value_or(""),
                                                   .date = RecordStamp::dayText(RecordStamp::toDateTime(next)),
                                                   .text = "",
                                                   .needSync = true,
                                                   .onSaved = nullptr,
                                                   .onDeleted = nullptr});
}

}  // namespace moravin
