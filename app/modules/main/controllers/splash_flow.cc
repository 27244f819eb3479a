#include "modules/main/controllers/splash_flow.h"

#include <memory>

#include "init/app_init.h"

namespace moravin {

SplashFlow::Hooks& SplashFlow::hooks() {
  static Hooks h;
  return h;
}

void SplashFlow::run(std::function<void(const std::string&)> go) {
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
  auto loadCalendar = [decide = std::move(decide)] {
    Hooks& h = hooks();
    if (!h.initCalendarService) {
      decide();
      return;
    }
    // Decide only once the data services have their records: before that, local
    // records made without an account would be missed.
    auto once = std::make_shared<bool>(false);
    h.initCalendarService([decide, once] {
      if (*once) return;
      *once = true;
      decide();
    });
  };
  Hooks& h = hooks();
  if (!h.loadAccount) {
    loadCalendar();
    return;
  }
  // Nothing is decided before the cookie look-up answered: a signed-in user would
  // otherwise be sent to the sign-in page.
  auto once = std::make_shared<bool>(false);
  h.loadAccount([loadCalendar = std::move(loadCalendar), once] {
    if (*once) return;
    *once = true;
    loadCalendar();
  });
}

}  // namespace moravin
