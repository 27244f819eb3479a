// The WeChat reminder row of the reminder and other-settings pages ("Opened" while the
// signed-in account follows the WeChat reminders, else "Unopened"), and the one way both
// open the WeChat reminder dialog. The dialog belongs to the account screens: the program
// installs its opener at start-up; without one a tap does nothing. UI thread.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace moravin {

class NotifySettingController;

class WechatNotifyBar final {
 public:
  WechatNotifyBar() = delete;
  static void setOpener(std::function<void()> opener);
  static void open();
  // The row in a card of its own, or nullptr when `controller` hides it for the current
  // interface language.
  [[nodiscard]] static Gtk::Widget* create(const NotifySettingController& controller);
};

}  // namespace moravin
