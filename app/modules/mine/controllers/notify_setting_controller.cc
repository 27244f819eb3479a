/*
 * Feeds three triggers into the page rebuild: a change of the account, a change of the calendar
 * settings and the answer to the permission query. The first two pass through scheduleUpdate(),
 * which merges them into one idle callback; the query's answer rebuilds directly. The alarm switch
 * is read from and written to the settings service, so no copy is kept here.
 */
#include "modules/mine/controllers/notify_setting_controller.h"

#include <memory>

#include "framework/registry.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/channel/channel_util.h"

namespace moravin {

NotifySettingController::NotifySettingController(CalendarConfigService& config, AuthService* auth,
                                                 PermissionCheck check)
    : config_(config), auth_(auth), check_(std::move(check)) {}

std::unique_ptr<NotifySettingController> NotifySettingController::create() {
  return std::make_unique<NotifySettingController>(CalendarConfigService::to(), AuthService::maybe(),
                                                   &ChannelUtil::checkNotificationPermission);
}

void NotifySettingController::onInit() {
  if (auth_ != nullptr) lifetime().add(auth_->signalUpdate().connect([this] { scheduleUpdate(); }));
  lifetime().add(config_.signalUpdate().connect([this] { scheduleUpdate(); }));
  updateSetting();
}

void NotifySettingController::scheduleUpdate() {
  // A choice may write several keys (a language choice also resets the week): one rebuild.
  if (pending_) return;
  pending_ = true;
  lifetime().idle([this] {
    // Reset first, so a change raised during update() can queue the next rebuild.
    pending_ = false;
    update();
  });
}

void NotifySettingController::updateSetting() {
  // With no check there is no answer to wait for, so the rebuild happens at once.
  if (!check_) {
    update();
    return;
  }
  check_(lifetime().wrap<bool>([this](bool) { update(); }));
}

bool NotifySettingController::wechatOpened() const {
  if (auth_ == nullptr) return false;
  const auto& account = auth_->currentAccount();
  return account && account->isSignedIn() && account->isWechatsub;
}

bool NotifySettingController::showsWechatRow(std::string_view languageCode) const {
  // A "usa" user who follows the WeChat reminders sees the row too; a "chs" user sees it even
  // signed out.
  return languageCode == "chs" || wechatOpened();
}

bool NotifySettingController::notifyPlayAlarm() const { return config_.notifyPlayAlarm(); }

void NotifySettingController::setNotifyPlayAlarm(bool on) { config_.notifyPlayAlarm(on); }

}  // namespace moravin
