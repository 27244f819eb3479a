/*
 * Shows the controller's settings and has them refreshed when the window regains focus. on_map()
 * watches the window's active property, a change to active calls onResumed(), and its timer calls
 * updateSetting(). Unmapping or destroying the page cuts both connections.
 */
#include "modules/mine/pages/notify_setting_page.h"

#include <gtkmm/window.h>

#include "components/setting/setting_switch_bar.h"
#include "modules/mine/controllers/notify_setting_controller.h"
#include "modules/mine/views/wechat_notify_bar.h"
#include "res/language/language_service.h"

namespace moravin {

NotifySettingPage::NotifySettingPage() { bind(); }

NotifySettingPage::~NotifySettingPage() {
  active_.disconnect();
  resume_.disconnect();
}

void NotifySettingPage::build() {
  // Cleared before the early return, so that without a controller the accessors give null and not
  // widgets of the previous build.
  alarm_ = nullptr;
  wechat_ = nullptr;
  NotifySettingController* c = controller();
  if (c == nullptr) return;
  alarm_ = Gtk::make_managed<SettingSwitchBar>(SettingSwitchBar::Options{
      LanguageService::tr("notifyPlayAlarm"),
      [c](bool on) { c->setNotifyPlayAlarm(on); },
      SettingShape::single,
      c->notifyPlayAlarm(),
  });
  addCard({alarm_});
  if ((wechat_ = WechatNotifyBar::create(*c))) addCard({wechat_});
}

void NotifySettingPage::onResumed() {
  // A new return restarts the delay: activations at 0 and 600 ms give one refresh, at 1600 ms.
  resume_.disconnect();
  resume_ = lifetime_.timeout(kResumeDelayMs, [this] {
    if (NotifySettingController* c = controller()) c->updateSetting();
  });
}

void NotifySettingPage::on_map() {
  NotifyBoundPage::on_map();
  // The desktop's "resumed": the window becomes the active one again.
  active_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    active_ = window->property_is_active().signal_changed().connect([this, window] {
      if (window->property_is_active()) onResumed();
    });
  }
}

void NotifySettingPage::on_unmap() {
  active_.disconnect();
  resume_.disconnect();
  NotifyBoundPage::on_unmap();
}

}  // namespace moravin
