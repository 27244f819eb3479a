/*
 * Builds the language drop-down and, where available, the WeChat row. Both depend on the
 * controller, one for its calendar config and one for its creation, so without a controller no
 * card is added.
 */
#include "modules/mine/pages/other_setting_page.h"

#include "components/setting/setting_drop_bar.h"
#include "modules/mine/controllers/language_chooser.h"
#include "modules/mine/controllers/notify_setting_controller.h"
#include "modules/mine/views/wechat_notify_bar.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

OtherSettingPage::OtherSettingPage() { bind(); }

void OtherSettingPage::build() {
  language_ = nullptr;
  wechat_ = nullptr;
  NotifySettingController* c = controller();
  if (c == nullptr) return;
  LanguageService& language = LanguageService::getInstance();
  SettingDropBar::Options o;
  o.title = LanguageService::tr("change_language");
  o.value = language.getZQLanguageName();
  for (const auto& choice : LanguageChooser::kChoices) o.items.push_back(LanguageService::tr(choice.labelKey));
  const auto selected = LanguageChooser::selectedIndex(SharedPref::getCurrentLanguage());
  // A stored language that matches no choice becomes -1, which is no position in the items.
  o.selected = selected ? static_cast<int>(*selected) : -1;
  o.onChosen = [&config = c->config()](int index) {
    // The sign is tested first, because -1 cast to size_t would turn into a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= LanguageChooser::kChoices.size()) return;
    // The switch rebuilds this page; nothing of it is touched afterwards.
    LanguageChooser::choose(LanguageService::getInstance(), config,
                            LanguageChooser::kChoices[static_cast<std::size_t>(index)].code);
  };
  o.shape = SettingShape::single;
  o.valueFlex = 1;
  language_ = Gtk::make_managed<SettingDropBar>(std::move(o));
  addCard({language_});
  // create() can yield null; then wechat_ stays null and the page has only the language card.
  if ((wechat_ = WechatNotifyBar::create(*c))) addCard({wechat_});
}

}  // namespace moravin
