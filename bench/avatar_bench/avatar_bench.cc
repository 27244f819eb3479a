// The account tab rebuilt (as at every account notification) with a 256 x 256 avatar,
// up to the drawn frame with the picture in it: once with the decoded picture kept in
// memory for its unchanged address, once with it only in the disk cache (read and
// decoded again). Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

namespace moravin {
namespace {

constexpr const char* kAvatar = "https://img.invalid/avatar.png";

void drain() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/avatar-bench-XXXXXX";
    home = ::mkdtemp(tmpl);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/avatar-bench", 1);
    std::string error;
    if (!SharedPref::initAt(home / "Documents", error)) std::abort();
    ZQImages::setAssetRoot(MORAVIN_SOURCE_DIR);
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

    // The picture in the disk cache under the address the tab asks for.
    url = std::string(kAvatar) + "?configts=0";
    auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 256, 256);
    picture->fill(0x3A7BD5FFu);
    const auto file = NetworkImageLoader::instance().cachePath(url);
    std::filesystem::create_directories(file.parent_path());
    picture->save(file.string(), "png");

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
  std::string url;
  Gtk::Window window;
  AccountSettingPage* page = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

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
