/*
 * Supplies reminder cards to the shared tab body: the base class lays them out and decides when
 * each is made, and buildItem makes one.
 */
#include "modules/notify/pages/notify_page.h"

#include "modules/notify/pages/event_tab_deps.h"
#include "modules/notify/views/notify_item.h"

namespace moravin {

NotifyPage::NotifyPage()
    : EventTabPage(EventTabDeps::controller<NotifyController>(), "notify", "noNotifyData", "loadingEmptyNotify") {
  // Here, not in the base constructor, where virtual calls don't reach this class's buildItem yet.
  rebuild();
}

Gtk::Widget* NotifyPage::buildItem(const std::shared_ptr<EventTable>& event) {
  return Gtk::make_managed<NotifyItem>(
      event,
      EventTabItemActions{[this, event] { onItemTap(event); }, [this] { onItemLongPress(); },
                          [this, event] { onDelete(event); }, controller_.editMode()},
      EventTabDeps::wechatSubscribed());
}

}  // namespace moravin
