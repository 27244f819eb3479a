#include "modules/notify/pages/event_tab_page.h"

#include <algorithm>

#include "init/constants.h"
#include "modules/home/pages/editor_event_opener.h"
#include "modules/home/views/editor/editor_style.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/record_stamp.h"

namespace moravin {

namespace {

std::string today() { return RecordStamp::dayText(RecordStamp::toDateTime(RecordClock::now())); }

}  // namespace

EventTabPage::EventTabPage(EventTabController& controller, const char* titleKey, const char* emptyKey,
                           const char* emptyImage)
    : CardTabPage(controller, titleKey, emptyKey, emptyImage), controller_(controller) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  grid_.set_row_spacing(scaledPx(10));
  grid_.set_column_spacing(scaledPx(10));
  grid_.set_column_homogeneous(true);
  grid_.set_margin_start(scaledPx(10));
  grid_.set_margin_end(scaledPx(10));
  grid_.set_margin_top(scaledPx(10));
  grid_.set_margin_bottom(scaledPx(10));
  scroller_.add(grid_);
  setBody(scroller_);
  // A scroll, or a layout that changed the height of the cards or of the view.
  auto adjustment = scroller_.get_vadjustment();
  lifetime().add(adjustment->signal_value_changed().connect([this] { scheduleSlice(); }));
  lifetime().add(adjustment->signal_changed().connect([this] { scheduleSlice(); }));
}

// The scroller's signals and the slice idle call into this page: they end before its
// scroller and grid go, not with the frame's members after them.
EventTabPage::~EventTabPage() { lifetime().clear(); }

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
  EditorEventOpener::open(controller_.kind(), {.uniqueId = "", .date = today(), .needSync = true});
}

void EventTabPage::onDelete(const std::shared_ptr<EventTable>& event) {
  confirmDelete([this, event] { controller_.deleteEvent(event); });
}

bool EventTabPage::fillBody(int columns) {
  // A rebuild (a save, a sync) makes at once as many cards as the last build had made:
  // with only the first slice the view would fall back to the top and a focused card
  // further down would be gone before the keyboard could be given back to it.
  const std::size_t madeBefore = built_;
  slice_.disconnect();
  for (Gtk::Widget* child : grid_.get_children()) delete child;
  shown_ = controller_.events();
  built_ = 0;
  columns_ = std::max(columns, 1);
  // Empty cells keep every column its share of the width when there are fewer cards.
  for (std::size_t i = shown_.size(); !shown_.empty() && i < static_cast<std::size_t>(columns_); ++i) {
    grid_.attach(*Gtk::make_managed<Gtk::Box>(), static_cast<int>(i), 0);
  }
  buildUntil(std::max(madeBefore, static_cast<std::size_t>(kSliceRows * columns_)));
  return shown_.empty();
}

void EventTabPage::on_map() {
  CardTabPage::on_map();
  scheduleSlice();
}

void EventTabPage::buildSlice() { buildUntil(built_ + static_cast<std::size_t>(kSliceRows * columns_)); }

void EventTabPage::buildUntil(std::size_t count) {
  // Whole rows: a row half made would show a gap at its end.
  const auto columns = static_cast<std::size_t>(columns_);
  const std::size_t end = std::min(shown_.size(), (count + columns - 1) / columns * columns);
  for (; built_ < end; ++built_) {
    Gtk::Widget* item = buildItem(shown_[built_]);
    const int i = static_cast<int>(built_);
    grid_.attach(*item, i % columns_, i / columns_);
    item->show_all();
  }
}

void EventTabPage::scheduleSlice() {
  if (built_ >= shown_.size() || slice_.connected() || !get_mapped()) return;
  const auto adjustment = scroller_.get_vadjustment();
  const double below = adjustment->get_upper() - adjustment->get_value() - adjustment->get_page_size();
  if (below >= adjustment->get_page_size()) return;
  // The new cards' layout changes the adjustment again, which asks for the next slice.
  slice_ = lifetime().idle([this] { buildSlice(); });
}

}  // namespace moravin
