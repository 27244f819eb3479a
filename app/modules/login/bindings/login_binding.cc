#include "modules/login/bindings/login_binding.h"

#include "components/dialog/dialog_util.h"
#include "framework/registry.h"
#include "init/app_init.h"
#include "modules/login/controllers/login_controller.h"
#include "services/channel/channel_util.h"
#include "utils/launch_url.h"

namespace moravin {

void LoginBinding::dependencies(RouteScope& scope) {
  Registry::instance().lazyPut<LoginController>([] {
    LoginController::Options options;
    options.agreed = [] { AppInit::onAgreed(); };
    // The channel answers at once in this build.
    ChannelUtil::getChannel([&options](std::string channel) { options.channel = std::move(channel); });
    auto controller = std::make_unique<LoginController>(options);
    LoginController::Ui ui;
    ui.showLoading = [](const std::string& text) { DialogUtil::showLoading(text); };
    ui.dismissLoading = [] { DialogUtil::dismissLoading(); };
    ui.launchUrl = [](const std::string& url) { return launchURL(url); };
    ui.goHome = [] {
      // Leaving "/login" removes this controller: do it after the reply's turn.
      Glib::signal_idle().connect_once([] {
        // The calendar the page was opened over (if any) goes too: it was built for no account.
        if (Navigator* nav = Navigator::root()) nav->offAll("/");
      });
    };
    controller->setUi(std::move(ui));
    return controller;
  });
  scope.onLeave([] { Registry::instance().remove<LoginController>(); });
}

}  // namespace moravin
