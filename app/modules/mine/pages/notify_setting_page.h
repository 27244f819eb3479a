// The reminder settings ("/notifyset"): whether the alarm page plays its ringtone, and the
// WeChat reminder row. Rebuilt on every update of its NotifySettingController; each time
// the window becomes active again it asks again one second later, if still shown. UI
// thread.
#pragma once

#include <sigc++/connection.h>

#include "modules/mine/views/notify_bound_page.h"

namespace moravin {

class SettingSwitchBar;

class NotifySettingPage final : public NotifyBoundPage {
 public:
  static constexpr unsigned kResumeDelayMs = 1000;

  NotifySettingPage();
  ~NotifySettingPage() override;
  [[nodiscard]] SettingSwitchBar* alarmBar() { return alarm_; }
  [[nodiscard]] Gtk::Widget* wechatBar() { return wechat_; }
  // The window came back to the front: refresh after kResumeDelayMs.
  void onResumed();

 protected:
  void build() override;
  void on_map() override;
  void on_unmap() override;

 private:
  SettingSwitchBar* alarm_ = nullptr;
  Gtk::Widget* wechat_ = nullptr;
  sigc::connection active_;
  sigc::connection resume_;
};

}  // namespace moravin
