/*
 * Builds the notification row and routes its tap to one process-wide opener, which is set
 * separately from the row.
 */
#include "modules/mine/views/wechat_notify_bar.h"

#include "components/setting/setting_click_bar.h"
#include "modules/mine/controllers/notify_setting_controller.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {
// The static is created on first use, so setOpener works however early it is called.
std::function<void()>& opener() {
  static std::function<void()> fn;
  return fn;
}
}  // namespace

void WechatNotifyBar::setOpener(std::function<void()> fn) { opener() = std::move(fn); }

void WechatNotifyBar::open() {
  if (opener()) opener()();
}

Gtk::Widget* WechatNotifyBar::create(const NotifySettingController& controller) {
  // Callers must expect null when the controller hides the row for the current language.
  if (!controller.showsWechatRow(LanguageService::getInstance().getZQLanguageCode())) return nullptr;
  SettingClickBar::Options o;
  o.title = LanguageService::tr("notifyWechat");
  o.value = LanguageService::tr(controller.wechatOpened() ? "opened" : "unopened");
  // The opener is looked up at the tap, so one set after the row was built still applies.
  o.onTap = [] { open(); };
  o.shape = SettingShape::single;
  o.valueFlex = 1;
  return Gtk::make_managed<SettingClickBar>(std::move(o));
}

}  // namespace moravin
