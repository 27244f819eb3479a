// A reminder card: bell (or WeChat) icon, next date and reminder time, repeat text, the
// event's text in up to three lines and its modification time. UI thread.
#pragma once

#include <memory>
#include <string>

#include "modules/notify/views/event_tab_item.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class NotifyItem final : public EventTabItem {
 public:
  NotifyItem(std::shared_ptr<EventTable> event, EventTabItemActions actions, bool wechatSubscribed);
  // "yyyy-MM-dd HH:mm" of the next occurrence at the reminder time.
  [[nodiscard]] static std::string nextText(const EventTable& event);
  [[nodiscard]] bool showsWechat() const { return wechat_; }

 private:
  bool wechat_ = false;
};

}  // namespace moravin
