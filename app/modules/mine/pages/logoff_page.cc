/*
 * Lays out the warning with the button under it and leaves the course of the deletion to
 * LogoffController. The controller gets its two ways onward, the e-mail page and the confirmation,
 * before the first rebuild() creates the button that calls logoff().
 */
#include "modules/mine/pages/logoff_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "components/button/gradient_button.h"
#include "init/constants.h"
#include "modules/mine/pages/account_dialogs.h"
#include "res/theme/zq_colors.h"

namespace moravin {

LogoffPage::LogoffPage() {
  set_name("logoff-page");
  controller_->setUi(pageUi());
  controller_->setOpenEmailPage([] { AccountDialogs::openLogoffEmail(); });
  controller_->setConfirm([](std::function<void()> onConfirm) { AccountDialogs::confirmLogoff(std::move(onConfirm)); });
  followSwitches();
  rebuild();
}

void LogoffPage::build() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(20));
  column->pack_start(*AccountDialogs::warningText("logoffTips"), false, false);
  GradientButtonOptions options;
  options.text = LanguageService::tr("logoff");
  options.height = scaledPx(48);
  options.onTap = [this] { controller_->logoff(); };
  auto* button = Gtk::make_managed<GradientButton>(options);
  button->set_name("logoff-button");
  column->pack_start(*button, false, false);
  // Scrolling is vertical only, so the text has to fit the dialog's width; when the column is too
  // tall, the button scrolls along with the warning.
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  body().pack_start(*scroll, true, true);
}

}  // namespace moravin
