#include "modules/home/views/calendar_list_page.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

#include "components/common/widget_place_log.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/home/views/ease_curve.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"
#include "res/language/language_service.h"
#include "utils/date_util/clock.h"

namespace moravin {

namespace {

ZIDeviviraListItem::Item cardItem(const CalendarListItem& entry) {
  return {entry.date, entry.bgColor, entry.lines, entry.events};
}

}  // namespace

CalendarListPage::CalendarListPage()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(Registry::instance().find<CalendarListController>()),
      column_(Gtk::ORIENTATION_VERTICAL) {
  if (controller_ == nullptr) {
    controller_ = &Registry::instance().put(std::make_unique<CalendarListController>());
  }
  get_style_context()->add_class("calendar-list-page");
  controller_->setView(this);
  controller_->setScale(scaleFactor);
  controller_->setItemHeight([this](const CalendarListItem& item) { return estimateHeight(item); });

  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.get_style_context()->add_class("loading-empty");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  column_.set_margin_start(static_cast<int>(20 * scaleFactor));
  column_.set_margin_end(static_cast<int>(20 * scaleFactor));
  states_.add(spinner_, "loading");
  states_.add(empty_, "empty");
  states_.add(scroller_, "list");
  states_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(states_, true, true);
  WidgetPlaceLog::follow(scroller_, "home-list");

  // Past the top: page again around today; the bottom: one page more.
  scroller_.signal_edge_overshot().connect([this](Gtk::PositionType where) {
    if (where == Gtk::POS_TOP) controller_->pullRefresh();
  });
  scroller_.signal_edge_reached().connect([this](Gtk::PositionType where) {
    if (where == Gtk::POS_BOTTOM && controller_->footer != CalendarListController::Footer::noMoreData) {
      controller_->loadMore();
    }
  });
  lifetime_.add(controller_->signalUpdate().connect(sigc::mem_fun(*this, &CalendarListPage::rebuild)));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  show_all_children();
  rebuild();
}

CalendarListPage::~CalendarListPage() {
  if (tickId_ != 0) remove_tick_callback(tickId_);
  if (CalendarListController* c = CalendarListController::maybe(); c == controller_) {
    c->setView(nullptr);
    c->setItemHeight(nullptr);
  }
}

void CalendarListPage::on_map() {
  Gtk::Box::on_map();
  if (started_) return;
  started_ = true;
  // After the first frame, while still shown.
  lifetime_.idle([this] { controller_->initData(); });
}

void CalendarListPage::rebuild() {
  using Status = CalendarListController::LoadStatus;
  const Status status = controller_->loadStatus();
  if (status == Status::loading || status == Status::holding) {
    spinner_.start();
    states_.set_visible_child("loading");
    return;
  }
  spinner_.stop();
  if (status == Status::empty) {
    empty_.set_text(LanguageService::tr("noData"));
    states_.set_visible_child("empty");
    return;
  }
  const double scroll = scroller_.get_vadjustment()->get_value();
  // Removing a managed card does not delete it in gtkmm 3; deleting does both.
  for (Gtk::Widget* child : column_.get_children()) delete child;
  for (const CalendarListItem& entry : controller_->shownItems) {
    const std::string date = entry.date;
    auto* card = Gtk::make_managed<ZIDeviviraListItem>(cardItem(entry), [this, date] { openDate(date); },
                                                       Clock::system());
    column_.pack_start(*card, false, false);
  }
  column_.show_all();
  states_.set_visible_child("list");
  g_debug("home list: %zu cards, first %s", controller_->shownItems.size(),
          controller_->shownItems.empty() ? "-" : controller_->shownItems.front().date.c_str());
  // A reload after a change keeps the scroll position.
  scroller_.get_vadjustment()->set_value(scroll);
}

double CalendarListPage::estimateHeight(const CalendarListItem& item) const {
  double width = column_.get_allocated_width();
  if (width <= 1) {
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    width = (window ? window->get_allocated_width() : 800) - 40 * scaleFactor;
  }
  const ZIDeviviraListItem card(cardItem(item), nullptr, ZIDeviviraListItem::Title{item.date, false},
                                GridSettings::read());
  return card.heightFor(std::max(width, 1.0));
}

void CalendarListPage::jumpToOffset(double offset) {
  if (tickId_ != 0) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
  auto adjustment = scroller_.get_vadjustment();
  adjustment->set_value(std::clamp(offset, adjustment->get_lower(),
                                   adjustment->get_upper() - adjustment->get_page_size()));
}

void CalendarListPage::animateToOffset(double offset, unsigned ms) {
  if (!get_mapped() || ms == 0) {
    jumpToOffset(offset);
    return;
  }
  if (tickId_ != 0) remove_tick_callback(tickId_);
  const double from = scroller_.get_vadjustment()->get_value();
  auto start = std::make_shared<gint64>(-1);
  tickId_ = add_tick_callback([this, from, offset, ms, start](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (*start < 0) *start = now;
    const double t = static_cast<double>(now - *start) / (ms * 1000.0);
    auto adjustment = scroller_.get_vadjustment();
    const double target = std::clamp(offset, adjustment->get_lower(),
                                     adjustment->get_upper() - adjustment->get_page_size());
    adjustment->set_value(from + (target - from) * EaseCurve::ease(t));
    if (t < 1) return true;
    tickId_ = 0;
    return false;
  });
}

std::string CalendarListPage::shownState() const { return states_.get_visible_child_name(); }

void CalendarListPage::openDate(const std::string& date) {
  g_debug("home list opens %s", date.c_str());
  ZIDeviviraEditorEntry::showCard(date);
}

}  // namespace moravin
