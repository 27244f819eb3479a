// What happens to the text of an open day card when something takes the card away: every
// cause of a sign-out stores it into the account it was typed in first, the close question
// says when typed text cannot be stored and would be lost, the end on a signal logs that
// loss, the end on a signal and a sign-out nobody asked for keep a reminder whose moment
// passed as typed, and Ctrl+Q and Ctrl+W act as the close buttons.
#include "main/open_editors.h"

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/editor/pages/day_card_fixture.h"
#include "fakes/captured_log.h"
#include "fakes/fake_cloud.h"
#include "framework/event.h"
#include "main/app_shortcuts.h"
#include "main/close_question.h"
#include "modules/editor/controllers/editor_controller2.h"
#include "modules/editor/pages/editor_page2.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/home/pages/editor_notify_page.h"
#include "utils/date_util/clock.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/main/controllers/main_controller.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "net/http/base_client.h"
#include "services/auth/account_net_binding.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/auth/sign_out_route.h"
#include "support/find_named.h"
#include "support/full_disk.h"
#include "support/keys.h"

namespace moravin {
namespace {

constexpr const char* kDay = "2024-03-21";

class OpenEditorsTest : public test::DayCardTest<EditorPage2> {
 protected:
  void SetUp() override {
    DayCardTest::SetUp();
    if (IsSkipped()) return;
    auth = &Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
    // What the account held at the moment it went: the day's text and its events.
    auth->setUninitCalendar([this] {
      atLogout.push_back(stored());
      std::string events;
      for (const auto& event : service_->getAllEvents()) events += event->ev_content.value_or("") + "\n";
      eventsAtLogout.push_back(events);
    });
    signIn();
    MainController::hooks() = {};
    OpenEditors::installSignOutSaver();
    // As the start-up installs it: the grid's card is the day editor's page.
    ZIDeviviraEditorEntry::setFactory([](const std::string& date) {
      auto* card = Gtk::make_managed<EditorPage2>(date);
      return ZIDeviviraEditorEntry::Editor{card, [card] { return card->saveThenClose(); }};
    });
    window_->show_all();
    window_->present();
    test::focusWindow(*window_);
  }
  void TearDown() override {
    ZIDeviviraEditorEntry::setFactory(nullptr);
    SignOutRoute::setEditorSaver(nullptr);
    Registry::instance().remove<AuthService>(true);
    DayCardTest::TearDown();
  }

  void signIn() {
    Account account;
    account.uMid = "u1";
    account.loginType = 1;
    account.cookie = "sid=1";
    auth->setCurrentAccount(account);
    subs->initSubAccountService();
    ASSERT_TRUE(auth->isSignedIn());
  }

  std::string stored() { return items->getItemByDate(kDay)->it_content.value_or(""); }

  // The socket and the cloud the sign-out causes act through; the cloud answers the user
  // information and the account's logout.
  struct SignOutScene {
    SignOutScene() {
      BaseClient::init();
      cloud.reply("GET", "api/user/info", test::FakeReply::envelope({{"info", {{"user_type", "normal"}}}}));
      cloud.reply("GET", "api/users/account/logout", test::FakeReply::envelope());
    }
    ~SignOutScene() { BaseClient::shutdown(); }
    MainController socket;
    test::FakeCloud cloud;
    test::ScopedServiceBase base{cloud.baseUrl()};
  };
  struct SignOutCause {
    const char* name;
    std::function<void()> cause;
  };
  // Each way the service ends the session: a -1002 reply, "relogin" on the socket, a change
  // of group or of the user's type (the cloud must answer the user information); and the
  // user's own, which signs out whatever the service answers.
  std::vector<SignOutCause> signOutCauses(MainController& socket) {
    return {
        {"-1002",
         [] {
           AccountNetBinding::install();
           BaseClient::defaultTokenInvalid();
         }},
        {"relogin", [&socket] { socket.onWsEvent("relogin", ""); }},
        {"group change", [&socket] { socket.onWsEvent("groupinfo", "delfromgroup"); }},
        {"user type change", [this] { auth->updateUserInfo(); }},
        // The user's own, from the account tab: the editors left open under its dialog
        // close with it.
        {"the user's own",
         [this] {
           accountTab_ = std::make_unique<AccountSettingController>();
           AccountPageController::Ui ui;
           ui.toLogin = [] { SignOutRoute::toLogin(); };
           accountTab_->setUi(ui);
           accountTab_->logout();
         }},
    };
  }

  // The day's card as a tap on its cell opens it, with `text` typed into it.
  EditorPage2* openTyped(const std::string& text) {
    ZIDeviviraEditorEntry::showCard(kDay);
    auto* card = test::topOf<EditorPage2>(*host_);
    EXPECT_NE(card, nullptr);
    if (card == nullptr) return nullptr;
    card->controller().focusNode().requestFocus();
    EXPECT_TRUE(test::pumpUntil([&] { return card->field().get_mapped() && card->field().is_focus(); }));
    test::typeText(*window_, text);
    test::pumpPending();
    return card;
  }

  std::string alertText(const char* styleClass) {
    for (Gtk::Label* label : test::findAll<Gtk::Label>(host_->topLayer())) {
      if (label->get_style_context()->has_class(styleClass)) return label->get_text();
    }
    return {};
  }
  Gtk::Button* alertButton(const char* styleClass) {
    for (Gtk::Button* button : test::findAll<Gtk::Button>(host_->topLayer())) {
      if (button->get_style_context()->has_class(styleClass)) return button;
    }
    return nullptr;
  }

  SecretStore secrets_;
  Event bus_;
  AuthService* auth = nullptr;
  std::vector<std::string> atLogout;
  std::vector<std::string> eventsAtLogout;  // the contents of the events, one a line
  std::unique_ptr<AccountSettingController> accountTab_;
};

// Each way the service ends the session (a -1002 reply, "relogin" on the socket, a change
// of group or of the user's type), and the user's own sign-out, stores the open card's text
// while its account is still signed in; the layers that close afterwards have no save of
// their own.
TEST_F(OpenEditorsTest, EverySignOutCauseStoresTheOpenCardInTheAccountFirst) {
  SignOutScene scene;
  const char* const kTyped[] = {"typedbeforesignoutx", "typedbeforesignouty", "typedbeforesignoutz",
                                "typedbeforesignoutw", "typedbeforesignoutv"};
  const std::vector<SignOutCause> causes = signOutCauses(scene.socket);
  ASSERT_EQ(causes.size(), std::size(kTyped));
  for (std::size_t i = 0; i < causes.size(); ++i) {
    const SignOutCause& c = causes[i];
    SCOPED_TRACE(c.name);
    const std::string typed = kTyped[i];
    ASSERT_NE(openTyped(typed), nullptr);
    atLogout.clear();
    c.cause();
    ASSERT_TRUE(test::pumpUntil([&] { return !atLogout.empty(); })) << "never signed out";
    EXPECT_NE(atLogout.front().find(typed), std::string::npos) << "not stored before the account went: "
                                                               << atLogout.front();
    EXPECT_EQ(host_->count(), 0u) << "a dialog was left over the sign-in page";
    test::pumpPending();
    EXPECT_EQ(Registry::instance().find<EditorController2>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
}

// On a full disk the close question says that the typed text would be lost and offers
// that as its own choice; the card stays open with the text. With room again the text is
// stored before the plain question. A write that fails after the question stops the
// quit; the lost-text choice ends the program.
TEST_F(OpenEditorsTest, TheCloseQuestionSaysWhenTypedTextWouldBeLost) {
  EditorPage2* card = openTyped("typedbeforequit");
  ASSERT_NE(card, nullptr);
  int closes = 0;
  const auto close = [&] { ++closes; };
  {
    test::FullDisk full;
    CloseQuestion::ask(close);
  }
  ASSERT_TRUE(CloseQuestion::isOpen());
  EXPECT_EQ(alertText("alert-content"), LanguageService::tr("confirmCloseUnsaved"));
  ASSERT_NE(alertButton("alert-confirm"), nullptr);
  EXPECT_EQ(alertButton("alert-confirm")->get_label(), LanguageService::tr("closeWithoutSaving"));
  EXPECT_EQ(window_->get_focus(), alertButton("alert-cancel")) << "Enter would close without the text";
  EXPECT_EQ(stored().find("typedbeforequit"), std::string::npos);
  for (EThemeMode mode : {EThemeMode::light, EThemeMode::dark}) {
    ThemeService::getInstance().changeTheme(mode);
    settleTheme();
    test::shot(*window_, std::string("quit_unsaved_") + (mode == EThemeMode::dark ? "dark" : "light"));
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  settleTheme();
  alertButton("alert-cancel")->clicked();
  ASSERT_TRUE(test::pumpUntil([] { return !CloseQuestion::isOpen(); }));
  EXPECT_EQ(closes, 0);
  ASSERT_EQ(test::topOf<EditorPage2>(*host_), card) << "the card with the text was closed";
  EXPECT_NE(card->controller().contentController().text().find("typedbeforequit"), std::string::npos);

  CloseQuestion::ask(close);
  EXPECT_EQ(alertText("alert-content"), LanguageService::tr("confirmCloseApp"));
  EXPECT_NE(stored().find("typedbeforequit"), std::string::npos) << "not stored before the question";
  {
    // The disk fills while the question is open, and the card has something new.
    card->controller().contentController().setText(card->controller().contentController().text() + "more");
    card->controller().engine().onTextChanged();
    test::FullDisk full;
    alertButton("alert-confirm")->clicked();
  }
  test::pumpPending();
  EXPECT_EQ(closes, 0) << "the program ended with a text that did not reach the disk";

  {
    test::FullDisk full;
    CloseQuestion::ask(close);
    ASSERT_NE(alertButton("alert-confirm"), nullptr);
    alertButton("alert-confirm")->clicked();
  }
  EXPECT_EQ(closes, 1) << "closing without the text is the user's choice";
}

// On a termination signal nobody can be asked: a text that cannot be stored is logged as
// lost, and nothing is logged when it was stored.
TEST_F(OpenEditorsTest, TheEndOnASignalLogsTypedTextThatCouldNotBeStored) {
  test::CapturedLog::install();
  ASSERT_NE(openTyped("typedbeforesignal"), nullptr);
  test::CapturedLog::clear();
  {
    test::FullDisk full;
    OpenEditors::saveAtExit();
  }
  // The failed write logs its own error too; one line says that the text is lost.
  const auto losses = [] {
    const std::vector<std::string> lines = test::CapturedLog::lines();
    test::CapturedLog::clear();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.find("typed text is lost") != std::string::npos; });
  };
  EXPECT_EQ(losses(), 1);
  OpenEditors::saveAtExit();
  EXPECT_EQ(losses(), 0);
  EXPECT_NE(stored().find("typedbeforesignal"), std::string::npos);
}

// A one-off reminder whose moment passed while its editor was open: a quit asked for is
// refused with the warning (the user may pick another moment), the end on a signal keeps
// it as typed, with no loss logged.
TEST_F(OpenEditorsTest, AReminderWhoseMomentPassedIsKeptAtTheEndOnASignal) {
  test::CapturedLog::install();
  FixedClock clock{DateTime::local(2024, 3, 21, 10)};
  EditorEventController::Deps deps;
  deps.clock = &clock;
  std::string savedId;
  auto* editor = Gtk::make_managed<EditorNotifyPage>(
      EditorEventParams{.date = kDay, .text = "dentist", .onSaved = [&](const std::string& id) { savedId = id; }},
      nullptr, deps);
  host_->open(editor);
  clock.set(DateTime::local(2024, 3, 22, 10));
  EXPECT_FALSE(OpenEditors::saveAll());
  EXPECT_TRUE(service_->getAllEvents().empty());
  test::CapturedLog::clear();
  OpenEditors::saveAtExit();
  for (const std::string& line : test::CapturedLog::lines()) {
    EXPECT_EQ(line.find("typed text is lost"), std::string::npos) << line;
  }
  ASSERT_FALSE(savedId.empty());
  EXPECT_NE(service_->getEventByUniqueId(savedId)->ev_content.value_or("").find("dentist"), std::string::npos);
}

// A one-off reminder refused as passed is still in its editor when the service ends the
// session: nobody is left to choose another moment, so it is stored as typed, in the
// account it was typed in, and nothing is logged as lost.
TEST_F(OpenEditorsTest, ASignOutNobodyAskedForKeepsAPassedReminderAsTyped) {
  test::CapturedLog::install();
  SignOutScene scene;
  for (const SignOutCause& c : signOutCauses(scene.socket)) {
    SCOPED_TRACE(c.name);
    FixedClock clock{DateTime::local(2024, 3, 21, 10)};
    EditorEventController::Deps deps;
    deps.clock = &clock;
    const std::string typed = std::string("dentist after ") + c.name;
    host_->open(Gtk::make_managed<EditorNotifyPage>(EditorEventParams{.date = kDay, .text = typed}, nullptr, deps));
    clock.set(DateTime::local(2024, 3, 22, 10));
    ASSERT_FALSE(OpenEditors::saveAll()) << "the passed moment was not refused";
    test::CapturedLog::clear();
    eventsAtLogout.clear();
    c.cause();
    ASSERT_TRUE(test::pumpUntil([&] { return !eventsAtLogout.empty(); })) << "never signed out";
    EXPECT_NE(eventsAtLogout.front().find(typed), std::string::npos)
        << "not stored before the account went: " << eventsAtLogout.front();
    for (const std::string& line : test::CapturedLog::lines()) {
      EXPECT_EQ(line.find("typed text is lost"), std::string::npos) << line;
    }
    EXPECT_EQ(host_->count(), 0u);
    test::pumpPending();
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
}

// An event editor with a title is stored as its save button stores it (a new event made
// from the card's line leaves the day), one without a title keeps nothing.
TEST_F(OpenEditorsTest, EventEditorsWithATitleAreStored) {
  auto* blank = Gtk::make_managed<EditorEventPage>(EditorEventParams{.date = kDay}, nullptr,
                                                   EditorEventController::Deps{});
  std::string savedId;
  auto* titled = Gtk::make_managed<EditorEventPage>(
      EditorEventParams{.date = kDay, .text = "dentist", .onSaved = [&](const std::string& id) { savedId = id; }},
      nullptr, EditorEventController::Deps{});
  host_->open(blank);
  host_->open(titled);
  EXPECT_TRUE(OpenEditors::saveAll());
  ASSERT_FALSE(savedId.empty());
  const auto event = service_->getEventByUniqueId(savedId);
  ASSERT_NE(event, nullptr);
  EXPECT_NE(event->ev_content.value_or("").find("dentist"), std::string::npos);
  EXPECT_EQ(service_->getAllEvents().size(), 1u) << "the blank editor stored an event";
}

// The question before a quit stores the cards but not an event editor: storing one makes
// its event and takes the day's line it came from, while Cancel goes back to the editor.
// The confirmed quit stores it.
TEST_F(OpenEditorsTest, AnEventEditorIsStoredOnlyOnceTheQuitIsConfirmed) {
  std::string savedId;
  auto* editor = Gtk::make_managed<EditorEventPage>(
      EditorEventParams{.date = kDay, .text = "dentist", .onSaved = [&](const std::string& id) { savedId = id; }},
      nullptr, EditorEventController::Deps{});
  host_->open(editor);
  int closes = 0;
  CloseQuestion::ask([&] { ++closes; });
  ASSERT_TRUE(CloseQuestion::isOpen());
  EXPECT_TRUE(service_->getAllEvents().empty()) << "the question made the event";
  alertButton("alert-cancel")->clicked();
  ASSERT_TRUE(test::pumpUntil([] { return !CloseQuestion::isOpen(); }));
  EXPECT_TRUE(savedId.empty()) << "the editor's line left the day";
  EXPECT_TRUE(service_->getAllEvents().empty());
  EXPECT_EQ(test::topOf<EditorEventPage>(*host_), editor);

  CloseQuestion::ask([&] { ++closes; });
  ASSERT_NE(alertButton("alert-confirm"), nullptr);
  alertButton("alert-confirm")->clicked();
  EXPECT_EQ(closes, 1);
  ASSERT_FALSE(savedId.empty());
  const auto event = service_->getEventByUniqueId(savedId);
  ASSERT_NE(event, nullptr);
  EXPECT_NE(event->ev_content.value_or("").find("dentist"), std::string::npos);
}

// Ctrl+Q asks as the window's close button does; Ctrl+W closes the card as its close
// button does (the text is stored), and with nothing open does nothing.
TEST_F(OpenEditorsTest, CtrlQAndCtrlWActAsTheCloseButtons) {
  int quits = 0;
  AppShortcuts::install(*window_, [&] { ++quits; });
  ASSERT_NE(openTyped("typedbeforectrlw"), nullptr);
  test::sendKey(*window_, GDK_KEY_q, GDK_CONTROL_MASK);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(test::topOf<EditorPage2>(*host_)->controller().contentController().text().find("q"), std::string::npos)
      << "Ctrl+Q typed into the card";
  test::sendKey(*window_, GDK_KEY_w, GDK_CONTROL_MASK);
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; })) << "Ctrl+W left the card open";
  EXPECT_NE(stored().find("typedbeforectrlw"), std::string::npos);
  test::sendKey(*window_, GDK_KEY_W, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK));
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace moravin
