#include "services/initial_binding.h"

#include "framework/event.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "modules/main/controllers/main_controller.h"
#include "modules/main/controllers/splash_flow.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/auth/sub_account_service.h"
#include "services/connect/connect_service.h"

namespace moravin {

namespace {

std::vector<std::string>& order() {
  static std::vector<std::string> o;
  return o;
}

template <class T>
T& start(const char* name, std::unique_ptr<T> service) {
  T& s = Registry::instance().put<T>(std::move(service), /*permanent=*/true);
  order().push_back(name);
  return s;
}

void wireShell() {
  SplashFlow::Hooks& splash = SplashFlow::hooks();
  splash.loadAccount = [] { AuthService::to().loadAccount(); };
  splash.hasCookie = [] { return AuthService::to().isSignedIn(); };

  MainController::Hooks& main = MainController::hooks();
  main.logout = [] { AuthService::to().logout(); };
  main.offAllTo = [](const std::string& route) {
    if (Navigator* nav = Navigator::root()) nav->offAll(route);
  };
}

}  // namespace

const std::vector<std::string>& InitialBinding::startOrder() { return order(); }

void InitialBinding::dependencies() {
  order().clear();
  // The secret store is shared by the account services.
  SecretStore& secrets = Registry::instance().put<SecretStore>(std::make_unique<SecretStore>(), true);
  start("AuthService", std::make_unique<AuthService>(secrets, Event::to()));
  start("AuthGroupService", std::make_unique<AuthGroupService>(secrets));
  start("SubAccountService", std::make_unique<SubAccountService>());
  start("ConnectService", std::make_unique<ConnectService>());
  wireShell();
}

}  // namespace moravin
