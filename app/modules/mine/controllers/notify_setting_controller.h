// The reminder settings' controller, shared by the notification page and the other-settings
// page: it rebuilds its pages on every change of the account or the calendar settings
// (once per main-loop turn) and after the notification-permission query answered. It also
// says whether the WeChat reminder row shows and with which state. No GTK. UI thread.
#pragma once

#include <functional>
#include <string_view>

#include "framework/controller.h"

namespace moravin {

class AuthService;
class CalendarConfigService;

class NotifySettingController final : public Controller {
 public:
  // Asks whether reminders may notify; answers through the callback (the answer is not
  // used: the query only decides when the page rebuilds).
  using PermissionCheck = std::function<void(std::function<void(bool)>)>;

  // `auth` may be null (no account service: nobody is signed in). Both outlive this.
  NotifySettingController(CalendarConfigService& config, AuthService* auth, PermissionCheck check);
  // The program's services and the app channel's permission query.
  [[nodiscard]] static std::unique_ptr<NotifySettingController> create();

  // Waits for the permission query, then rebuilds the pages.
  void updateSetting();

  // The WeChat row shows for Chinese ("chs") or for a signed-in account following the
  // WeChat reminders; "Opened" only in the latter case.
  [[nodiscard]] bool showsWechatRow(std::string_view languageCode) const;
  [[nodiscard]] bool wechatOpened() const;

  [[nodiscard]] bool notifyPlayAlarm() const;
  void setNotifyPlayAlarm(bool on);

  [[nodiscard]] CalendarConfigService& config() { return config_; }

 protected:
  void onInit() override;

 private:
  void scheduleUpdate();

  CalendarConfigService& config_;
  AuthService* auth_;
  PermissionCheck check_;
  bool pending_ = false;
};

}  // namespace moravin
