// The account tab with a 256 x 256 avatar, up to the drawn frame with the picture in it:
// brought up to date after an account notification (a new nickname, the avatar kept in
// memory; a new avatar address whose picture is only in the disk cache, read and decoded
// again), and built again as a whole (the picture in memory, or only on disk). Needs an X
// display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/common/drain.h"
#include "components/common/circle_image.h"
#include "components/common/network_image_loader.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "modules/mine/pages/account_setting_page.h"
#include "modules/mine/views/setting_avatar_click_bar.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

constexpr const char* kAvatar = "https://img.invalid/avatar.png";
constexpr const char* kOtherAvatar = "https://img.invalid/avatar2.png";

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/avatar-bench-XXXXXX";
    home = ::mkdtemp(tmpl);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/avatar-bench", 1);
    std::string error;
    if (!SharedPref::initAt(home / "Documents", error)) std::abort();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    auth = &Registry::instance().put(std::make_unique<AuthService>(secrets, bus), true);
    Account account;
    account.loginType = 1;
    account.uMid = "u1";
    account.email = "ann@example.com";
    account.uNickname = "Ann";
    account.uAvatar = kAvatar;
    account.cookie = "sid=u1";
    auth->setCurrentAccount(account);

    // The pictures in the disk cache under the addresses the tab asks for.
    auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 256, 256);
    picture->fill(0x3A7BD5FFu);
    for (const char* avatar : {kAvatar, kOtherAvatar}) {
      const auto file = NetworkImageLoader::instance().cachePath(std::string(avatar) + "?configts=0");
      std::filesystem::create_directories(file.parent_path());
      picture->save(file.string(), "png");
    }

    page = Gtk::make_managed<AccountSettingPage>();
    window.set_default_size(600, 700);
    window.add(*page);
    window.show_all();
    waitLoaded();
  }
  ~Fixture() {
    Registry::instance().clear();
    SharedPref::resetForTest();
    std::filesystem::remove_all(home);
  }
  void waitLoaded() {
    for (int i = 0; i < 100000; ++i) {
      drain();
      if (page->avatarBar() && page->avatarBar()->avatar().state() != CircleImage::State::loading) break;
      Gtk::Main::iteration(false);
    }
    window.get_window()->process_updates(true);
  }
  std::filesystem::path home;
  SecretStore secrets;
  Event bus;
  AuthService* auth = nullptr;
  // Changes the signed-in account (untimed: storing it is not the tab's work) and brings
  // the tab up to date as the account notification does.
  void notify(benchmark::State& state, const std::function<void(Account&)>& change) {
    state.PauseTiming();
    Account account = *auth->currentAccount();
    change(account);
    auth->setCurrentAccount(account);
    drain();
    state.ResumeTiming();
    page->refresh();
    waitLoaded();
  }
  Gtk::Window window;
  AccountSettingPage* page = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_TabNotifiedAvatarInMemory(benchmark::State& state) {
  Fixture& f = fixture();
  bool other = false;
  for (auto _ : state) {
    other = !other;
    f.notify(state, [other](Account& a) { a.uNickname = other ? "Ann Lee" : "Ann"; });
  }
  if (f.page->avatarBar()->avatar().state() != CircleImage::State::loaded) state.SkipWithError("avatar not shown");
}
BENCHMARK(BM_TabNotifiedAvatarInMemory)->Unit(benchmark::kMillisecond);

void BM_TabNotifiedAvatarOnDisk(benchmark::State& state) {
  Fixture& f = fixture();
  bool other = false;
  for (auto _ : state) {
    NetworkImageLoader::instance().forgetMemory();
    other = !other;
    f.notify(state, [other](Account& a) { a.uAvatar = other ? kOtherAvatar : kAvatar; });
  }
  if (f.page->avatarBar()->avatar().state() != CircleImage::State::loaded) state.SkipWithError("avatar not shown");
}
BENCHMARK(BM_TabNotifiedAvatarOnDisk)->Unit(benchmark::kMillisecond);

void BM_TabRebuildAvatarInMemory(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.page->rebuild();
    f.waitLoaded();
  }
  if (f.page->avatarBar()->avatar().state() != CircleImage::State::loaded) state.SkipWithError("avatar not shown");
}
BENCHMARK(BM_TabRebuildAvatarInMemory)->Unit(benchmark::kMillisecond);

void BM_TabRebuildAvatarOnDisk(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    NetworkImageLoader::instance().forgetMemory();
    f.page->rebuild();
    f.waitLoaded();
  }
  if (f.page->avatarBar()->avatar().state() != CircleImage::State::loaded) state.SkipWithError("avatar not shown");
}
BENCHMARK(BM_TabRebuildAvatarOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
