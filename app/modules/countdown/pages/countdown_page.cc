/*
 * Builds the countdown tab on the shared event tab page: the base gets the controller and the text
 * keys, and each event it lists becomes a card through buildItem.
 */
#include "modules/countdown/pages/countdown_page.h"

#include "modules/countdown/views/countdown_item.h"
#include "modules/notify/pages/event_tab_deps.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

CountdownPage::CountdownPage()
    : EventTabPage(EventTabDeps::controller<CountdownController>(), "countdown", "noCountdownData",
                   "loadingEmptyCd") {
  // Called here, once the base is constructed, so that buildItem resolves to this class's
  // override; a virtual call from the base constructor would not reach it.
  rebuild();
}

Gtk::Widget* CountdownPage::buildItem(const std::shared_ptr<EventTable>& event) {
  return Gtk::make_managed<CountdownItem>(
      event,
      EventTabItemActions{[this, event] { onItemTap(event); }, [this] { onItemLongPress(); },
                          [this, event] { onDelete(event); }, controller_.editMode()},
      RecordStamp::toDateTime(RecordClock::now()));
}

}  // namespace moravin
