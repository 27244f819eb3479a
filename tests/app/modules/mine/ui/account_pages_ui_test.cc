// The account tab and its cards on real widgets against the fake cloud, in English with
// the light theme and in Chinese with the dark one: what each shows, the nickname change
// seen in the tab, the password row without an e-mail binding, the sign-out through its
// alert, the side bar's avatar; and the sign-outs that come from outside (a -1002 reply,
// the socket's "relogin", a group change), which close every dialog as the own one does. Screens are written as PNGs into MORAVIN_SCREENSHOT_DIR
// (or <build>/screenshots/account).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/button/fitted_label.h"
#include "components/common/circle_image.h"
#include "components/dialog/dialog_util.h"
#include "components/setting/setting_click_bar.h"
#include "fakes/cloud_fixture.h"
#include "framework/ui/back_key.h"
#include "framework/ui/dialog_host.h"
#include "framework/ui/navigator.h"
#include "modules/main/controllers/main_controller.h"
#include "main/shell_style.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "modules/mine/pages/account_dialogs.h"
#include "modules/mine/pages/account_setting_page.h"
#include "modules/mine/pages/setting_page.h"
#include "modules/mine/views/setting_avatar_click_bar.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/sub_account_service.h"
#include "services/sync/sync_config_service.h"
#include "support/find_named.h"
#include "support/keys.h"
#include "support/screenshot_dir.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using nlohmann::ordered_json;
using test::FakeReply;
using test::findNamed;

std::filesystem::path screenshotDir() { return test::screenshotDir("account"); }

// Runs the main loop for a fixed time, given in microseconds and cut to whole milliseconds: the
// default 150'000 gives 150 ms, and anything under 1000 gives 0. It checks nothing, so a step that
// waits for a certain state uses test::pumpUntil instead.
void settle(gint64 us = 150'000) {
  test::pumpFor(std::chrono::milliseconds(us / 1000));
}

// Makes a real 64 by 64 PNG in memory, so that the avatar goes through the actual download and
// decoding. The fill value is RGBA, and its last byte FF makes the picture opaque. The string is
// built with an explicit size because PNG data holds zero bytes, and the buffer belongs to the
// caller, hence the g_free after the copy.
std::string pngBytes() {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
  pixbuf->fill(0x3A7BD5FFu);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

// Fixture that signs an account in against the fake cloud and puts one window with an overlay on
// screen. The settings page is a child of that overlay and the dialogs are layers of a DialogHost
// built on the same overlay, so one search by widget name finds both. Tests call show() or add
// their own page first, then open dialogs through the same static functions or row clicks as the
// program, and pump the main loop until replies and rebuilds have arrived.
class AccountScreens : public test::CloudFixture {
 protected:
  static void SetUpTestSuite() {
    CloudFixture::SetUpTestSuite();
    // gtk_init_check reports a missing display by returning false where gtk_init would end the
    // process. display_ then stays false, and SetUp turns each test into a skip.
    if (!gtk_init_check(nullptr, nullptr)) return;
    // No Gtk::Main or Gtk::Application object is created here, so gtkmm's type and wrapper tables
    // have to be set up by hand before C++ widgets are used.
    Gtk::Main::init_gtkmm_internals();
    display_ = true;
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display";
    CloudFixture::SetUp();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
    LanguageService::getInstance().start();
    // The language and theme services are singletons that outlive a test, and several tests end in
    // Chinese or dark. Setting both here gives each test the same start: English and light.
    LanguageService::getInstance().updateLanguage("en");
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    css_ = std::make_unique<ThemeCssBridge>(ThemeService::getInstance());
    ShellStyle::install(1.0);
    Registry& r = Registry::instance();
    r.put(std::make_unique<AuthGroupService>(secrets_), true);
    r.put(std::make_unique<SubAccountService>(), true);
    r.put(std::make_unique<SyncConfigService>(), true);
    SubAccountService::to().applySubAccountList(
        ordered_json::parse(R"([{"id":0,"name":"Default"},{"id":3,"name":"Work"}])"));

    // This path and the account's uAvatar below have to name the same file, otherwise the avatar
    // never reaches the loaded state that the first test waits for.
    cloud_.reply("GET", "avatar.png", FakeReply::text(pngBytes(), "image/png"));
    // Two bound sign-ins, of type 1 and type 3. The security card is expected to show bind-row-1
    // and bind-row-3 for them, and no bind-row-2, since no entry has type 2.
    cloud_.reply("GET", "api/users/account/info",
                 FakeReply::envelope(ordered_json{{"users", {{{"id", 5}, {"type", 1}, {"login_id", "ann@example.com"}},
                                                             {{"id", 6}, {"type", 3}, {"login_id", "ann.g"}}}}}));
    // Two devices, one with a short name and one too long for its row: the second is what makes
    // the check for a cut name in the first test meaningful.
    cloud_.reply("GET", "api/user/online",
                 FakeReply::envelope(ordered_json::parse(
                     R"([{"pcname":"Ann's desk","os":"Debian GNU/Linux 12","clientip":"10.0.0.7","serverip":"s1","uuid":"a"},
                         {"pcname":"A very long device name that needs to shrink and then be cut off","os":"Windows 11","clientip":"10.0.0.8","serverip":"s1","uuid":"b"}])")));
    cloud_.reply("POST", "api/users/account/change/nickname", FakeReply::envelope());
    cloud_.reply("GET", "api/users/account/logout", FakeReply::envelope());

    Account account;
    account.loginType = 1;
    account.uMid = "u-1024";
    account.email = "ann@example.com";
    account.uNickname = "Ann";
    account.uFullname = "Ann";
    account.uAvatar = cloud_.baseUrl() + "avatar.png";
    account.cookie = "sid=ann";
    // Signs the account in. It comes after the replies are registered, so a request that follows
    // from it finds its answer.
    auth_->setCurrentAccount(account);

    window_.set_default_size(1000, 720);
    window_.get_style_context()->add_class("moravin");
    window_.add(overlay_);
    host_ = std::make_unique<DialogHost>(overlay_);
    // The dialog functions take no host argument, so the host has to be registered as the root
    // before a test opens anything.
    DialogHost::setRoot(host_.get());
    ToastUtil::init(&overlay_);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a skip in SetUp. Without a display host_ was never made,
    // so the loop below would use a null pointer.
    if (!display_) return;
    while (host_->count() > 0) host_->closeTop();
    test::pumpPending();
    // The toast helper was given the address of overlay_, which dies with this fixture, so it must
    // let go of it here.
    ToastUtil::init(nullptr);
    // Taken down while the overlay, the host and the signed-in services still exist. A test that
    // never calls show() leaves page_ null, and deleting null does nothing.
    delete page_;
    page_ = nullptr;
    DialogHost::setRoot(nullptr);
    CloudFixture::TearDown();
  }

  // Puts a new settings page, opened on the account tab, into the overlay, and replaces one shown
  // before. The fixture deletes the page, so callers must not. It returns after a fixed wait,
  // which does not promise that the cloud's replies are already shown; tests that depend on them
  // wait for them.
  SettingPage& show() {
    delete page_;
    page_ = Gtk::make_managed<SettingPage>("/accountset");
    overlay_.add(*page_);
    window_.show_all();
    settle();
    return *page_;
  }

  // Saves what the window shows, open dialogs included. The window has to be shown first, because
  // an unrealized one has no Gdk window. The longer wait of 300 ms lets drawing come to rest. The
  // ASSERT leaves only this helper: the calling test is marked failed but runs on.
  void capture(const std::string& name) {
    settle(300'000);
    auto gdkWindow = window_.get_window();
    auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    ASSERT_TRUE(pixbuf);
    pixbuf->save((screenshotDir() / (name + ".png")).string(), "png");
  }

  // Switches language and theme under whatever is open and waits until the theme service has no
  // rebuild pending. The pages are built again on the way, so a widget pointer taken before this
  // call may be dead after it and has to be looked up anew.
  void useLook(const std::string& language, bool dark) {
    LanguageService::getInstance().updateLanguage(language);
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    settle();
  }

  // Returns null both when no widget has the name and when the one found is not a W, so a null
  // check on a typed lookup also checks the type. To prove that a widget is gone, use the default
  // W: a wrong type would look like absence.
  template <class W = Gtk::Widget>
  W* named(const std::string& name) {
    Gtk::Widget* w = findNamed(overlay_, name);
    return w ? dynamic_cast<W*>(w) : nullptr;
  }

  // The confirm button of the alert on top: the second of its buttons.
  Gtk::Button* alertConfirm() {
    // Walks the top layer depth first and takes the last button found, so the order of the alert's
    // buttons in the widget tree matters. With no layer open or fewer than two buttons the result
    // is null, which keeps a lone button from being taken for the confirm.
    std::vector<Gtk::Button*> buttons;
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& w) {
      if (auto* b = dynamic_cast<Gtk::Button*>(&w)) buttons.push_back(b);
      if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
        for (Gtk::Widget* child : c->get_children()) collect(*child);
      }
    };
    if (Gtk::Widget* top = host_->topLayer()) collect(*top);
    return buttons.size() >= 2 ? buttons.back() : nullptr;
  }

  // A missing row, a row of another type and a row without a value label all give an empty string.
  // That lets pumpUntil poll it while the rows are being rebuilt, and makes a missing row a failed
  // comparison instead of a crash.
  std::string rowValue(const std::string& name) {
    auto* bar = named<SettingClickBar>(name);
    return bar && bar->valueLabel() ? bar->valueLabel()->text() : "";
  }

  // Shared by the whole suite because GTK is initialized once, while each test gets a fixture
  // object of its own.
  inline static bool display_ = false;
  std::unique_ptr<ThemeCssBridge> css_;
  Gtk::Window window_;
  Gtk::Overlay overlay_;
  // Declared after overlay_, so it is destroyed before the overlay it was built on.
  std::unique_ptr<DialogHost> host_;
  // Also a managed child of overlay_; deleting it takes it out of there.
  SettingPage* page_ = nullptr;
};

TEST_F(AccountScreens, TabAndEveryCardInBothLooks) {
  struct Look {
    const char* name;
    const char* language;
    bool dark;
    const char* logout;
  };
  const Look looks[] = {{"en_light", "en", false, "Logout"}, {"zh_dark", "zh_CN", true, "退出登录"}};
  // Shown once only: the second look is reached by switching under the open page, so the rebuild
  // is tested along with the look.
  show();
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    useLook(look.language, look.dark);
    // The avatar arrives by its own request. The row is looked up again on each try, since a
    // rebuild may replace it between two tries.
    ASSERT_TRUE(test::pumpUntil([&] {
      auto* bar = named<SettingAvatarClickBar>("avatar-row");
      return bar && bar->avatar().state() == CircleImage::State::loaded;
    }));
    EXPECT_EQ(rowValue("account-row"), "ann@example.com");
    EXPECT_EQ(rowValue("user-id-row"), "u-1024");
    EXPECT_EQ(rowValue("nickname-row"), "Ann");
    ASSERT_NE(named("logout-button"), nullptr);
    capture(std::string("account_tab_") + look.name);

    // page is the widget name of the card's content, used to prove that the card opened and, after
    // the close, that it is gone.
    struct Card {
      const char* name;
      std::function<DialogHost::Id()> open;
      const char* page;
    };
    const Card cards[] = {
        {"sub_account", &AccountDialogs::openSubAccount, "sub-account-page"},
        {"online_device", &AccountDialogs::openOnlineDevice, "online-device-page"},
        {"security", &AccountDialogs::openAccountSecurity, "account-security-page"},
        {"modify_name", &AccountDialogs::openModifyName, "modify-name-page"},
        {"modify_pwd", &AccountDialogs::openModifyPwd, "modify-pwd-page"},
        {"bind_email", &AccountDialogs::openBindEmail, "bind-email-page"},
        {"logoff", &AccountDialogs::openLogoff, "logoff-page"},
        {"logoff_email", &AccountDialogs::openLogoffEmail, "logoff-email-page"},
    };
    for (const Card& card : cards) {
      SCOPED_TRACE(card.name);
      card.open();
      settle();
      ASSERT_NE(named(card.page), nullptr);
      // The device list comes by a request sent after the card opens, so the fixed wait alone
      // could be too short.
      if (std::string(card.name) == "online_device") {
        ASSERT_TRUE(test::pumpUntil([&] { return named("online-device-item") != nullptr; }));
      }
      if (std::string(card.name) == "sub_account") {
        ASSERT_TRUE(test::pumpUntil([&] { return named("sub-account-row-selected") != nullptr; }));
        EXPECT_NE(named("sub-account-delete"), nullptr);
      }
      if (std::string(card.name) == "security") {
        EXPECT_NE(named("bind-row-1"), nullptr);
        EXPECT_EQ(named("bind-row-2") != nullptr, false) << "no WeChat app, nothing bound";
        EXPECT_NE(named("bind-row-3"), nullptr) << "Google is bound";
      }
      capture(std::string("account_") + card.name + "_" + look.name);
      if (std::string(card.name) == "online_device") {
        // Every device name stays readable: it shrinks to 10 at the least, then is cut.
        int names = 0;
        bool cut = false;
        // A std::function because the walk calls itself for each child, which a plain auto lambda
        // cannot do by its own name.
        std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& w) {
          if (auto* label = dynamic_cast<FittedLabel*>(&w); label && w.get_name() == "online-device-name") {
            ++names;
            EXPECT_GE(label->fitted().fontSize, 10) << label->text();
            // One cut name is enough: "Ann's desk" may fit in full, the long one must not.
            cut = cut || label->fitted().ellipsize;
          }
          if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) visit(*child);
          }
        };
        visit(overlay_);
        EXPECT_EQ(names, 2);
        EXPECT_TRUE(cut) << "the long name ends in an ellipsis";
      }
      // The card was opened last, so it is the top layer. Pending events run before the lookup, so
      // it sees the tree as the close leaves it.
      host_->closeTop();
      test::pumpPending();
      EXPECT_EQ(named(card.page), nullptr);
    }
  }
}

TEST_F(AccountScreens, EscapeClosesEachCardAsItsCrossDoes) {
  // A click outside leaves these cards open; Escape is the keyboard's close cross.
  BackKey::install(window_);
  show();
  const std::pair<const char*, std::function<DialogHost::Id()>> cards[] = {
      {"sub_account", &AccountDialogs::openSubAccount},  {"online_device", &AccountDialogs::openOnlineDevice},
      {"security", &AccountDialogs::openAccountSecurity}, {"modify_name", &AccountDialogs::openModifyName},
      {"modify_pwd", &AccountDialogs::openModifyPwd},     {"bind_email", &AccountDialogs::openBindEmail},
      {"logoff", &AccountDialogs::openLogoff},            {"logoff_email", &AccountDialogs::openLogoffEmail},
  };
  for (const auto& [name, open] : cards) {
    SCOPED_TRACE(name);
    // Compared after Escape, so a key press that also closed something underneath, or left a layer
    // behind, fails the test.
    const std::size_t before = host_->count();
    const DialogHost::Id id = open();
    settle();
    ASSERT_TRUE(host_->isOpen(id));
    test::sendKey(window_, GDK_KEY_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return !host_->isOpen(id); }));
    EXPECT_EQ(host_->count(), before) << "only the card closed";
    // Needed when Escape did not work: it takes the card away so that the next one starts from the
    // same count. When Escape worked, the id is already closed here.
    host_->close(id);
  }
}

// The forms take the keyboard as they open, in their first empty field with nothing
// selected: the first keys typed land there instead of being lost.
TEST_F(AccountScreens, FormsOpenWithTheCaretInTheFirstEmptyField) {
  show();
  const std::pair<const char*, std::function<DialogHost::Id()>> cards[] = {
      {"modify-name-page", &AccountDialogs::openModifyName}, {"modify-pwd-page", &AccountDialogs::openModifyPwd}};
  for (const auto& [language, dark] : {std::pair{"en", false}, std::pair{"zh_CN", true}}) {
    SCOPED_TRACE(language);
    useLook(language, dark);
    for (const auto& [page, open] : cards) {
      SCOPED_TRACE(page);
      const DialogHost::Id id = open();
      settle();
      const auto entries = test::findAll<Gtk::Entry>(named(page));
      ASSERT_FALSE(entries.empty());
      // The fallback when no field is empty. The nickname form comes filled with "Ann", so its
      // caret is expected in the first field; a form with an empty field overrides this in the
      // loop.
      Gtk::Entry* expected = entries.front();
      for (Gtk::Entry* e : entries) {
        if (e->get_text_length() == 0) {
          expected = e;
          break;
        }
      }
      EXPECT_EQ(window_.get_focus(), expected) << "the first empty field has the keyboard";
      int start = 0, end = 0;
      // By default GTK selects an entry's whole text when it takes the focus, and the first key
      // would then replace the old nickname.
      EXPECT_FALSE(expected->get_selection_bounds(start, end)) << "nothing selected";
      // The caret stands behind the last character: 3 for "Ann", 0 in an empty field. Both values
      // count characters, not bytes, so this holds for Chinese text too.
      EXPECT_EQ(expected->get_position(), static_cast<int>(expected->get_text_length()));
      capture(std::string("form_open_") + page + "_" + (dark ? "dark" : "light"));
      host_->close(id);
      test::pumpPending();
    }
  }
}

TEST_F(AccountScreens, NicknameChangedInItsCardShowsInTheTab) {
  show();
  auto* row = named<SettingClickBar>("nickname-row");
  ASSERT_NE(row, nullptr);
  row->button().clicked();
  settle();
  auto* field = named<Gtk::Box>("modify-name-field");
  ASSERT_NE(field, nullptr);
  Gtk::Entry* entry = nullptr;
  // Searches depth first and stops at the first entry, because the named widget is the box around
  // the input, not the input itself.
  std::function<Gtk::Entry*(Gtk::Widget&)> firstEntry = [&](Gtk::Widget& w) -> Gtk::Entry* {
    if (auto* e = dynamic_cast<Gtk::Entry*>(&w)) return e;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (Gtk::Widget* child : c->get_children()) {
        if (Gtk::Entry* e = firstEntry(*child)) return e;
      }
    }
    return nullptr;
  };
  entry = firstEntry(*field);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->get_text(), "Ann");
  // The blanks on both sides test the trimming: the request and the row must both carry "Neo"
  // alone.
  entry->set_text("  Neo ");
  entry->activate();  // Enter submits
  ASSERT_TRUE(test::pumpUntil([&] { return named("modify-name-page") == nullptr; }));
  // Read by name again on each try: the row pointer from the start of the test may belong to a row
  // that has been rebuilt since.
  ASSERT_TRUE(test::pumpUntil([&] { return rowValue("nickname-row") == "Neo"; }));
  EXPECT_EQ(cloud_.requestsTo("api/users/account/change/nickname").at(0).json()["nickname"], "Neo");
  capture("account_tab_after_nickname");
}

// A row of the tab shows an arrow exactly when a click on it opens something: the account
// and its sign-in type are only shown.
TEST_F(AccountScreens, ARowShowsAnArrowExactlyWhenItOpensSomething) {
  show();
  for (const char* name : {"account-row", "login-type-row", "user-id-row", "sub-account-row", "online-devices-row",
                           "nickname-row", "password-row", "security-row"}) {
    SCOPED_TRACE(name);
    // Looked up inside the loop, as an earlier click or a reply may have replaced the rows.
    auto* bar = named<SettingClickBar>(name);
    ASSERT_NE(bar, nullptr);
    // Read before the click: the account's reply may rebuild the rows meanwhile.
    const bool arrow = bar->hasArrow();
    const std::size_t before = host_->count();
    bar->button().clicked();
    settle();
    // Checks both directions at once: a row with an arrow must add a layer, and a row without one
    // must leave the count as it was.
    EXPECT_EQ(arrow, host_->count() > before);
    while (host_->count() > before) host_->closeTop();
    settle();
  }
}

TEST_F(AccountScreens, PasswordRowWithoutEmailBindingAsksToBindFirst) {
  // Replaces the fixture's reply with an empty list of bindings, and has to come before show(),
  // since the page asks for the list on its own. The account still has its e-mail address set, so
  // it is the missing binding that brings the alert.
  cloud_.reply("GET", "api/users/account/info", FakeReply::envelope(ordered_json{{"users", ordered_json::array()}}));
  show();
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/users/account/info") > 0; }));
  // The cloud counts a request when it arrives, which is before the page has handled the answer.
  // Without this wait the click could still meet the state before the reply.
  settle();
  named<SettingClickBar>("password-row")->button().clicked();
  settle();
  EXPECT_EQ(host_->count(), 1u) << "the alert, not the password form";
  EXPECT_EQ(named("modify-pwd-page"), nullptr);
  capture("account_password_needs_email");
}

TEST_F(AccountScreens, LogoutThroughItsAlertSignsOutAndClosesEverything) {
  show();
  // Gives the sign-out a card to close besides its own alert; with only the alert open, the final
  // count of 0 would prove little.
  AccountDialogs::openAccountSecurity();
  settle();
  auto* page = named("account-setting-page");
  ASSERT_NE(page, nullptr);
  static_cast<AccountSettingPage*>(page)->logout();
  settle();
  capture("account_logout_alert");
  ASSERT_GE(host_->count(), 2u);
  Gtk::Button* confirm = alertConfirm();
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  // Confirming sends the logout request first, so the signed-in state changes only some turns of
  // the main loop later.
  ASSERT_TRUE(test::pumpUntil([&] { return !auth_->isSignedIn(); }));
  EXPECT_EQ(host_->count(), 0u) << "the cards close with the sign-out";
  // The account record outlives the sign-out and keeps its e-mail address; being signed out does
  // not mean that currentAccount() is null.
  EXPECT_EQ(auth_->currentAccount()->email, "ann@example.com");
  EXPECT_EQ(cloud_.requestCount("api/users/account/logout"), 1u);
}

// A theme or language switch while the logout alert is open builds the account tab under
// it again, and frees the page the alert was opened from: the alert's confirm still signs
// out (it called the freed page, and crashed).
TEST_F(AccountScreens, LogoutConfirmedAfterTheTabWasBuiltAgainSignsOut) {
  show();
  auto* page = named<AccountSettingPage>("account-setting-page");
  ASSERT_NE(page, nullptr);
  page->logout();
  settle();
  // Dark comes first because the fixture starts in light: switching to light first would change
  // nothing, and only one real switch would be left. From here on page points to a freed widget
  // and must not be used.
  for (const bool dark : {true, false}) useLook("en", dark);  // builds the tab twice
  Gtk::Button* confirm = alertConfirm();
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return !auth_->isSignedIn(); }));
  EXPECT_EQ(cloud_.requestCount("api/users/account/logout"), 1u);
}

// A sign-out that the user did not ask for ends where the account tab's own Logout ends:
// the settings dialog, the account card on it and the loading overlay close, and the
// sign-in page shows. One row per cause.
TEST_F(AccountScreens, ForcedSignOutClosesEveryDialogOverTheSignInPage) {
  // Two plain labels are enough as pages, since the test only reads which route is current. The
  // settings page goes into a dialog here, not into the overlay through show(), so page_ stays
  // null.
  auto* navigator = Gtk::make_managed<Navigator>(
      "root", std::vector<RouteDef>{
                  {"/", [] { return Gtk::make_managed<Gtk::Label>("calendar"); }, nullptr, RouteTransition::none},
                  {"/login", [] { return Gtk::make_managed<Gtk::Label>("sign-in page"); }, nullptr,
                   RouteTransition::none}});
  overlay_.add(*navigator);
  navigator->offAll("/");
  window_.show_all();
  MainController::hooks() = {};  // as the program wires it
  // A copy, because each cause signs the account out and the next round has to sign the same one
  // in again.
  const Account account = *auth_->currentAccount();
  cloud_.reply("GET", "api/user/info", FakeReply::envelope());

  struct Cause {
    const char* name;
    std::function<void(MainController&)> happen;
  };
  const Cause causes[] = {
      {"a -1002 reply",
       [this](MainController&) {
         test::Fault invalid;
         invalid.tokenInvalid = true;
         // The fault has to be in place before updateUserInfo() sends the request that is to meet
         // it.
         cloud_.fault("api/user/info", invalid, 1);
         auth_->updateUserInfo();
       }},
      {"the socket's relogin", [](MainController& c) { c.onWsEvent("relogin", ""); }},
      {"added to a group", [](MainController& c) { c.onWsEvent("groupinfo", "addingroup"); }},
      {"removed from a group", [](MainController& c) { c.onWsEvent("groupinfo", "delfromgroup"); }},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    // Each round starts anew: the cause before it left the account signed out and the navigator on
    // "/login".
    auth_->setCurrentAccount(account);
    navigator->offAll("/");
    DialogCommonOptions options;
    options.width = 600;
    DialogUtil::showCommonDialog(Rgba::fromArgb(DialogUtil::kBarrierArgb),
                                 Gtk::make_managed<SettingPage>("/accountset"), options);
    AccountDialogs::openAccountSecurity();
    DialogUtil::showLoading(std::nullopt, false);
    settle();
    // The settings dialog, the security card and the loading overlay. Fewer layers here would let
    // the check for 0 pass without showing that each kind closes.
    ASSERT_EQ(host_->count(), 3u);
    // Compares addresses, which works because cause is a reference into the array. Only the first
    // cause is photographed.
    if (&cause == &causes[0]) capture("forced_signout_before");

    MainController controller;
    cause.happen(controller);
    // Waits for both, as the signed-in flag and the route need not change in the same turn of the
    // main loop.
    ASSERT_TRUE(test::pumpUntil([&] { return !auth_->isSignedIn() && navigator->current() == "/login"; }))
        << "signed in: " << auth_->isSignedIn() << ", route " << navigator->current();
    EXPECT_EQ(host_->count(), 0u) << "no dialog stays over the sign-in page";
    if (&cause == &causes[0]) capture("forced_signout_after");
  }
}

}  // namespace
}  // namespace moravin
