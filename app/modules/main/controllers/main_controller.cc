/*
 * Turns bus messages into shell actions: onInit() subscribes to user, socket and theme setting
 * changes, and the handlers call the functions in the static Hooks, skipping empty ones. The
 * subscriptions sit in lifetime(), which onClose() clears.
 */
#include "modules/main/controllers/main_controller.h"

#include "framework/event.h"
#include "res/theme/theme_service.h"
#include "services/auth/user_event.h"
#include "services/ws/ws_event.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {

MainController::Hooks& MainController::hooks() {
  static Hooks h;
  return h;
}

void MainController::onInit() {
  lifetime().add(Event::to().on<UserEvent>([this](const UserEvent& e) {
    // Any state other than login counts as signed out and closes the socket.
    e.state == UserEventState::login ? onUserSignedIn() : onUserSignedOut();
  }));
  lifetime().add(Event::to().on<WsEvent>([this](const WsEvent& e) {
    // onWsEvent() compares plain text, so a JSON true becomes "true" and a string is taken without
    // the quotes dump() would add. The replace handler keeps invalid UTF-8 from throwing.
    const std::string data = e.data.is_string()    ? e.data.get<std::string>()
                             : e.data.is_boolean() ? (e.data.get<bool>() ? "true" : "false")
                             : e.data.is_null()    ? std::string()
                                                   : e.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    onWsEvent(std::string(wsEventStateName(e.state)), data);
  }));
  // Theme opacity and solidity change how the shell is drawn, and the style sheet and
  // every tinted view with it.
  auto& box = SharedPref::box();
  const auto tintChanged = [this](const auto&) {
    update();
    ThemeService::getInstance().onTintChanged();
  };
  lifetime().add(box.listenKey(SharedPref::kThemeColorOpacity, tintChanged));
  lifetime().add(box.listenKey(SharedPref::kThemeColorSolid, tintChanged));
}

void MainController::onClose() { lifetime().clear(); }

void MainController::setPageIndex(int index) {
  if (index < 0 || index >= kTabCount) return;
  pageIndex_ = index;
  Logger::debug("shell", "tab {}", index);
  update();
}

void MainController::sendStatInfo() {
  // A reconnect sends "connect" again; the flag keeps the work from repeating. It is set even when
  // hooks were empty, so one installed later is not called by this controller.
  if (statSent_) return;
  const Hooks& h = hooks();
  if (h.sendInstallStat) h.sendInstallStat();
  if (h.sendStartStat) h.sendStartStat();
  if (h.requestHolidays) h.requestHolidays();
  if (h.onMainReady) h.onMainReady(mainContext_);
  statSent_ = true;
}

void MainController::onUserSignedIn() {
  if (hooks().openWs) hooks().openWs();
}

void MainController::onUserSignedOut() {
  if (hooks().closeWs) hooks().closeWs();
}

void MainController::onWsEvent(const std::string& state, const std::string& data) {
  const Hooks& h = hooks();
  auto signOut = [] {
    if (hooks().signOut) hooks().signOut();
  };
  if (state == "connect") {
    if (data == "true") sendStatInfo();
  } else if (state == "relogin") {
    // The delayed sign-out belongs to lifetime(), so closing the controller first drops it.
    lifetime().timeout(kReloginDelayMs, signOut);
  } else if (state == "groupinfo") {
    // Being added to or removed from a group signs out at once; other group news just refreshes
    // the user info.
    if (data == "addingroup" || data == "delfromgroup") {
      signOut();
    } else if (h.updateUserInfo) {
      h.updateUserInfo();
    }
  }
}

}  // namespace moravin
