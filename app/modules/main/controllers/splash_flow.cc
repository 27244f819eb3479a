#include "modules/main/controllers/splash_flow.h"

#include <memory>

#include "init/app_init.h"

namespace moravin {

SplashFlow::Hooks& SplashFlow::hooks() {
  static Hooks h;
  return h;
}

void SplashFlow::run(std::function<void(const std::string&)> go) {
  Hooks& h = hooks();
  if (h.loadAccount) h.loadAccount();
  auto decide = [go = std::move(go)] {
    Hooks& h = hooks();
    if (h.hasCookie && h.hasCookie()) {
      if (h.updateUserInfo) h.updateUserInfo();  // not waited for
      AppInit::onAgreed();
      go("/");
      return;
    }
    // Records made without an account keep the main window open to their owner.
    if ((h.isUnauthItemsExist && h.isUnauthItemsExist()) || (h.isUnauthEventsExist && h.isUnauthEventsExist())) {
      AppInit::onAgreed();
      go("/");
      return;
    }
    go("/login");
  };
  if (h.initCalendarService) {
    // Decide only once the data services have their records: before that, local
    // records made without an account would be missed.
    auto once = std::make_shared<bool>(false);
    h.initCalendarService([decide, once] {
      if (*once) return;
      *once = true;
      decide();
    });
  } else {
    decide();
  }
}

}  // namespace moravin
