/*
 * Lists the sign-in methods with a bind or unbind action on each row, followed by a separate
 * account logoff row. The constructor hands the dialog's callbacks to the controller and
 * subscribes to its updates before the first build, and each update rebuilds the card. A tap goes
 * through tapRow(), which reads the controller's rows again and either asks for an unbind
 * confirmation or starts the bind flow for that type.
 */
#include "modules/mine/pages/account_security_page.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "components/setting/setting_click_bar.h"
#include "init/constants.h"
#include "modules/mine/pages/account_dialogs.h"
#include "modules/mine/views/bind_click_bar.h"
#include "res/language/text_template.h"

namespace moravin {

AccountSecurityPage::AccountSecurityPage() {
  set_name("account-security-page");
  controller_->setUi(pageUi());
  lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
  followSwitches();
  rebuild();
}

void AccountSecurityPage::tapRow(int loginType) {
  for (const auto& row : controller_->rows()) {
    if (row.type != loginType) continue;
    if (row.bind) {
      // The binding is copied into the callback, because the user confirms after this loop and its
      // row reference are gone.
      const UserBind bind = *row.bind;
      AccountDialogs::confirm(LanguageService::tr("unbind"),
                              TextTemplate::fill(LanguageService::tr("unbindTips"), row.title),
                              [this, bind] { controller_->unbind(bind); });
    } else if (loginType == 1) {
      AccountDialogs::openBindEmail();
    } else if (loginType == 2) {
      controller_->bindWechat();
    } else if (loginType == 3) {
      controller_->bindGoogle();
    }
    // Only the first row of a type is handled, and a type that has no row does nothing.
    return;
  }
}

void AccountSecurityPage::build() {
  const int m = static_cast<int>(std::lround(10 * scaleFactor));
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, m);
  auto* methods = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  const auto rows = controller_->rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    BindClickBar::Options o;
    o.title = rows[i].title;
    o.value = rows[i].value;
    o.action = rows[i].action;
    o.shape = SettingBar::shapeAt(i, rows.size());
    // The row's type is captured, not its index, so the tap acts on the state the controller holds
    // at that moment.
    o.onTap = [this, type = rows[i].type] { tapRow(type); };
    auto* bar = Gtk::make_managed<BindClickBar>(std::move(o));
    bar->set_name("bind-row-" + std::to_string(rows[i].type));
    methods->pack_start(*bar, false, false);
  }
  column->pack_start(*methods, false, false);
  SettingClickBar::Options logoff;
  logoff.title = LanguageService::tr("logoff");
  logoff.shape = SettingShape::single;
  logoff.onTap = [] { AccountDialogs::openLogoff(); };
  auto* logoffRow = Gtk::make_managed<SettingClickBar>(std::move(logoff));
  logoffRow->set_name("security-logoff");
  column->pack_start(*logoffRow, false, false);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  body().pack_start(*scroll, true, true);
}

}  // namespace moravin
