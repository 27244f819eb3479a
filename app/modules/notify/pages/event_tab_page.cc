#include "modules/notify/pages/event_tab_page.h"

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
  grid_.set_row_spacing(EditorStyle::px(10));
  grid_.set_column_spacing(EditorStyle::px(10));
  grid_.set_column_homogeneous(true);
  grid_.set_margin_start(EditorStyle::px(10));
  grid_.set_margin_end(EditorStyle::px(10));
  grid_.set_margin_top(EditorStyle::px(10));
  grid_.set_margin_bottom(EditorStyle::px(10));
  scroller_.add(grid_);
  setBody(scroller_);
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
  EditorEventOpener::open(controller_.kind(), {.uniqueId = "", .date = today(), .needSync = true});
}

void EventTabPage::onDelete(const std::shared_ptr<EventTable>& event) {
  confirmDelete([this, event] { controller_.deleteEvent(event); });
}

bool EventTabPage::fillBody(int columns) {
  for (Gtk::Widget* child : grid_.get_children()) delete child;
  const auto& events = controller_.events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    Gtk::Widget* item = buildItem(events[i]);
    grid_.attach(*item, static_cast<int>(i) % columns, static_cast<int>(i) / columns);
  }
  // Empty cells keep every column its share of the width when there are fewer cards.
  for (std::size_t i = events.size(); !events.empty() && i < static_cast<std::size_t>(columns); ++i) {
    grid_.attach(*Gtk::make_managed<Gtk::Box>(), static_cast<int>(i), 0);
  }
  return events.empty();
}

}  // namespace moravin
