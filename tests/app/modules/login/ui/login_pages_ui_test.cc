// The sign-in page and its two forms on screen against the fake cloud: the page follows a
// language and a theme switch while open, its links open the forms as cards, and the
// forms walk their fields, count the code button down and close on success.
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/modules/mine/about_ui/account_ui_fixture.h"
#include "components/textfield/email_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "fakes/fake_account_cloud.h"
#include "modules/login/controllers/forget_pwd_controller.h"
#include "modules/login/controllers/login_controller.h"
#include "modules/login/controllers/regist_controller.h"
#include "modules/login/pages/forget_pwd_page.h"
#include "modules/login/pages/login_page.h"
#include "modules/login/pages/regist_page.h"
#include "modules/login/views/account_form_view.h"
#include "framework/ui/back_key.h"
#include "framework/ui/navigator.h"
#include "modules/login/pages/account_form_opener.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/zq_colors.h"
#include "support/keys.h"

namespace moravin {
namespace {

Gtk::Button* named(Gtk::Widget* root, const std::string& name) {
  for (Gtk::Button* b : test::findAll<Gtk::Button>(root)) {
    if (b->get_name() == name) return b;
  }
  return nullptr;
}

// The window's pixels (0xRRGGBB) over `w` and 5 px around it, where a focus ring lies, as
// shown now.
std::vector<guint32> drawnAround(Gtk::Window& window, Gtk::Widget& w) {
  // A changed state is styled and painted on the next frame.
  const auto clock = window.get_frame_clock();
  const gint64 frame = clock->get_frame_counter();
  w.queue_draw();
  EXPECT_TRUE(test::pumpUntil([&] { return clock->get_frame_counter() > frame; }));
  test::pumpPending();
  int x = 0, y = 0;
  w.translate_coordinates(window, 0, 0, x, y);
  window.get_window()->process_updates(true);
  auto pixbuf = Gdk::Pixbuf::create(window.get_window(), x - 5, y - 5, w.get_allocated_width() + 10,
                                    w.get_allocated_height() + 10);
  std::vector<guint32> out;
  if (!pixbuf) return out;
  for (int row = 0; row < pixbuf->get_height(); ++row) {
    const guint8* p = pixbuf->get_pixels() + static_cast<std::size_t>(row) * pixbuf->get_rowstride();
    for (int col = 0; col < pixbuf->get_width(); ++col, p += pixbuf->get_n_channels()) {
      out.push_back(static_cast<guint32>(p[0]) << 16 | static_cast<guint32>(p[1]) << 8 | p[2]);
    }
  }
  return out;
}

// How many of `pixels` are `c` (within a little anti-aliasing).
int pixelsOf(const std::vector<guint32>& pixels, Color c) {
  int n = 0;
  for (guint32 p : pixels) {
    n += std::abs(static_cast<int>(p >> 16 & 0xFF) - c.red()) <= 8 &&
         std::abs(static_cast<int>(p >> 8 & 0xFF) - c.green()) <= 8 && std::abs(static_cast<int>(p & 0xFF) - c.blue()) <= 8;
  }
  return n;
}

class LoginPagesUiTest : public test::AccountUiTest {
 protected:
  void TearDown() override {
    if (overlay_ != nullptr) clearPage();
    Registry::instance().remove<LoginController>(true);
    AccountUiTest::TearDown();
  }
  test::FakeAccountCloud accounts_{cloud_};
};

TEST_F(LoginPagesUiTest, LoginPageFollowsLanguageAndThemeAndOpensTheForms) {
  Registry::instance().put(std::make_unique<LoginController>(), true);
  auto* page = Gtk::make_managed<LoginPage>();
  // A navigator shows the page, not its children: the page shows what it builds.
  const auto shown = [page] {
    for (Gtk::Widget* w = page->loginButton(); w != nullptr && w != page; w = w->get_parent()) {
      if (!w->get_visible()) return false;
    }
    return true;
  };
  EXPECT_TRUE(shown());
  showPage(*page);
  EXPECT_FALSE(page->loginButton()->get_sensitive()) << "disabled until a field changes";
  // What a rebuild replaces is destroyed, not only taken off the page: a removed field
  // would stay bound to the controller's text and focus.
  bool oldFieldGone = false;
  bool oldButtonGone = false;
  test::findAll<EmailTextField>(page).at(0)->add_destroy_notify_callback(
      &oldFieldGone, [](void* gone) -> void* { *static_cast<bool*>(gone) = true; return nullptr; });
  page->loginButton()->add_destroy_notify_callback(
      &oldButtonGone, [](void* gone) -> void* { *static_cast<bool*>(gone) = true; return nullptr; });
  for (const char* language : {"en", "zh_CN"}) {
    for (bool dark : {false, true}) {
      const bool chinese = std::string(language) == "zh_CN";
      const std::string tag = std::string(chinese ? "zh" : "en") + (dark ? "_dark" : "_light");
      SCOPED_TRACE(tag);
      look(language, dark);
      EXPECT_EQ(page->wechatButton() != nullptr, chinese);
      EXPECT_EQ(page->googleButton() != nullptr, !chinese);
      snap("login_" + tag);
    }
  }
  EXPECT_TRUE(test::pumpUntil([&] { return oldFieldGone && oldButtonGone; }));
  EXPECT_TRUE(shown()) << "after a rebuild";
  EXPECT_EQ(test::findAll<EmailTextField>(page).size(), 1u);
  LoginController::to().emailInput->setText("ann@example.com");
  LoginController::to().checkInput();
  test::pumpPending();
  EXPECT_TRUE(page->loginButton()->get_sensitive());

  named(page, "login-regist")->clicked();
  ASSERT_EQ(host_->count(), 1u);
  auto regist = test::findAll<RegistPage>(host_->topLayer());
  ASSERT_EQ(regist.size(), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return regist[0]->get_allocated_height() > 100; }));
  EXPECT_NEAR(regist[0]->get_allocated_width(), 400, 1);
  EXPECT_NEAR(regist[0]->get_allocated_height(), 700, 1);
  snap("regist_zh_dark");
  static_cast<Gtk::Button&>(regist[0]->form().closeButton()).clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_TRUE(test::pumpUntil([] { return !Registry::instance().isRegistered<RegistController>(); }))
      << "the form's controller goes with it";

  look("en", false);
  named(page, "login-forget")->clicked();
  ASSERT_EQ(host_->count(), 1u);
  ASSERT_EQ(test::findAll<ForgetPwdPage>(host_->topLayer()).size(), 1u);
  snap("forget_en_light");
}

// Each form takes the keyboard as it opens: the caret in its first empty field (the
// password when the address is remembered), nothing selected, so the first keys typed
// are neither lost nor typed over the address in clear.
TEST_F(LoginPagesUiTest, FormsOpenWithTheCaretInTheFirstEmptyField) {
  const auto expectCaretIn = [&](Gtk::Entry& expected, const std::vector<Gtk::Entry*>& all) {
    EXPECT_EQ(window_->get_focus(), &expected) << "the first empty field has the keyboard";
    for (Gtk::Entry* e : all) {
      int start = 0, end = 0;
      EXPECT_FALSE(e->get_selection_bounds(start, end)) << "a field's text is selected";
    }
    EXPECT_EQ(expected.get_position(), static_cast<int>(expected.get_text_length()));
  };
  for (const auto& [language, dark] : {std::pair{"en", false}, std::pair{"zh_CN", true}}) {
    SCOPED_TRACE(language);
    look(language, dark);
    for (const char* remembered : {"", "ann@example.com"}) {
      SCOPED_TRACE(remembered);
      Registry::instance().put(std::make_unique<LoginController>(), true);
      LoginController::to().emailInput->setText(remembered);
      auto* page = Gtk::make_managed<LoginPage>();
      showPage(*page);
      auto* email = test::findAll<EmailTextField>(page).front();
      auto* pwd = test::findAll<PwdTextField>(page).front();
      expectCaretIn(*remembered ? pwd->entry() : email->entry(), {&email->entry(), &pwd->entry()});
      snap(std::string("login_opens_") + (*remembered ? "remembered_" : "empty_") + language);
      clearPage();
    }
    auto* regist = Gtk::make_managed<RegistPage>([] {});
    showPage(*regist);
    expectCaretIn(regist->form().fields().front()->entry(), {});
    snap(std::string("regist_opens_") + language);
    clearPage();
    auto* forget = Gtk::make_managed<ForgetPwdPage>([] {});
    showPage(*forget);
    expectCaretIn(forget->form().fields().front()->entry(), {});
    snap(std::string("forget_opens_") + language);
    clearPage();
  }

  // After a sign-out the sign-in page replaces a page whose button had the keyboard: the
  // page stack moves the keyboard into the new page, and still the caret is in the
  // password, the remembered address unselected.
  auto* nav = Gtk::make_managed<Navigator>(
      "root", std::vector<RouteDef>{{"/",
                                     [] {
                                       auto* box = Gtk::make_managed<Gtk::Box>();
                                       box->pack_start(*Gtk::make_managed<Gtk::Button>("Logout"));
                                       return box;
                                     },
                                     nullptr, RouteTransition::none},
                                    {"/login", [] { return Gtk::make_managed<LoginPage>(); },
                                     [](RouteScope&) {
                                       Registry::instance().put(std::make_unique<LoginController>(), true);
                                       LoginController::to().emailInput->setText("ann@example.com");
                                     },
                                     RouteTransition::fade}});
  ASSERT_TRUE(nav->push("/"));
  showPage(*nav);
  test::findAll<Gtk::Button>(nav).front()->grab_focus();
  ASSERT_TRUE(nav->offAll("/login"));
  LoginPage* page = nullptr;
  ASSERT_TRUE(test::pumpUntil([&] {
    auto pages = test::findAll<LoginPage>(nav->get_visible_child());
    page = pages.empty() ? nullptr : pages.front();
    return page != nullptr && page->get_mapped() && !nav->get_transition_running();
  }));
  test::pumpPending();
  auto* email = test::findAll<EmailTextField>(page).front();
  auto* pwd = test::findAll<PwdTextField>(page).front();
  expectCaretIn(pwd->entry(), {&email->entry(), &pwd->entry()});
  snap("login_opens_after_sign_out");
}

TEST_F(LoginPagesUiTest, SignInPageFitsAShortWindowAndTakesItsRoomBackWhenTaller) {
  // A 1920 x 1080 screen at a desktop scale of 2 leaves the window 960 x 540.
  window_->set_default_size(960, 540);
  Registry::instance().put(std::make_unique<LoginController>(), true);
  auto* page = Gtk::make_managed<LoginPage>();
  showPage(*page);
  const auto place = [&](Gtk::Widget* w) {
    int x = 0, y = 0;
    if (w == nullptr || !w->translate_coordinates(*window_, 0, 0, x, y)) return std::pair{-1, -1};
    return std::pair{y, y + w->get_allocated_height()};
  };
  // The page is rebuilt when its controller learns the channel: its parts are looked up afresh.
  const auto email = [&] { return place(test::findAll<EmailTextField>(page).at(0)); };
  const auto lowest = [&] { return place(page->googleButton()); };
  const auto inside = [&] {
    return window_->get_allocated_height() == 540 && email().first >= 0 && lowest().second > 0 &&
           lowest().second <= 540;
  };
  EXPECT_TRUE(test::pumpUntil(inside)) << "e-mail field at " << email().first
                                       << ", the browser sign-in button's bottom at " << lowest().second
                                       << " in a window " << window_->get_allocated_height() << " high";
  snap("login_960x540");
  const auto gap = [&] { return place(test::findAll<PwdTextField>(page).at(0)).first - email().second; };
  const int shortGap = gap();
  window_->resize(1000, 800);
  EXPECT_TRUE(test::pumpUntil([&] { return window_->get_allocated_height() == 800 && gap() > shortGap; }))
      << "the fields stay " << gap() << " apart in a window of the usual height";
}

TEST_F(LoginPagesUiTest, RegistrationWalksItsFieldsCountsDownAndCloses) {
  accounts_.addAccount("taken@example.com", "pw");
  bool closed = false;
  auto* page = Gtk::make_managed<RegistPage>([&] { closed = true; });
  showPage(*page);
  RegistController& c = page->controller();
  const auto& fields = page->form().fields();
  ASSERT_EQ(fields.size(), 4u);

  auto* code = dynamic_cast<VerifyTextField*>(fields[1]);
  ASSERT_NE(code, nullptr);
  // Tab walks the fields in order, stopping on the get-code button after the code's text
  // (the keyboard's only way to ask for a code); Shift+Tab walks back the same way.
  fields[0]->entry().grab_focus();
  const std::vector<Gtk::Widget*> walk = {&fields[0]->entry(), &fields[1]->entry(), &code->getCodeButton(),
                                          &fields[2]->entry()};
  for (std::size_t i = 1; i < walk.size(); ++i) {
    test::sendKey(*walk[i - 1], GDK_KEY_Tab);
    EXPECT_TRUE(walk[i]->is_focus()) << "Tab step " << i;
  }
  for (std::size_t i = walk.size() - 1; i > 1; --i) {
    test::sendKey(*walk[i], GDK_KEY_ISO_Left_Tab);
    EXPECT_TRUE(walk[i - 1]->is_focus()) << "Shift+Tab step " << i;
  }
  // A refused code request leaves the button ready.
  c.emailInput->setText("taken@example.com");
  code->getCodeButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/email/app/register/code") == 1 &&
                                           code->countdown().state() != VerifyCodeCountdown::State::waiting; }));
  EXPECT_EQ(code->countdown().state(), VerifyCodeCountdown::State::ready);
  EXPECT_EQ(ToastUtil::currentKind(), "error");

  c.emailInput->setText("new@example.com");
  // Asked for by keys: once the code is on its way the keyboard is in the code's field, not
  // lost with the disabled button.
  code->getCodeButton().grab_focus();
  test::sendKey(code->getCodeButton(), GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return code->countdown().state() == VerifyCodeCountdown::State::counting; }));
  EXPECT_EQ(code->countdown().secondsLeft(), 60);
  EXPECT_FALSE(code->getCodeButton().get_sensitive());
  EXPECT_TRUE(test::pumpUntil([&] { return fields[1]->entry().is_focus(); }));
  test::sendKey(fields[1]->entry(), GDK_KEY_4);
  EXPECT_EQ(c.codeInput->text(), "4") << "typed keys reach the code's field";
  snap("regist_countdown");

  // A language switch keeps the countdown and relabels the form.
  look("zh_CN", false);
  EXPECT_EQ(code->countdown().state(), VerifyCodeCountdown::State::counting);
  const std::string title = LanguageService::tr("registAccount");
  EXPECT_NE(title, "Regist Account");
  bool titled = false;
  for (Gtk::Label* l : test::findAll<Gtk::Label>(page)) titled = titled || l->get_text() == title;
  EXPECT_TRUE(titled);

  c.codeInput->setText(test::FakeAccountCloud::kCode);
  c.nicknameInput->setText("Neo");
  c.pwdInput->setText("Pw-new-55");
  fields[3]->entry().grab_focus();
  test::sendKey(fields[3]->entry(), GDK_KEY_Return);  // Enter in the last field submits
  ASSERT_TRUE(test::pumpUntil([&] { return closed; }));
  EXPECT_TRUE(accounts_.account("new@example.com").has_value());
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("registSuccess"));
  EXPECT_FALSE(auth_->isSignedIn());
}

// Opened over the calendar, the sign-in page has a back control and takes Escape back to
// the calendar (a card open over it takes Escape first); after a sign-out or at the first
// start, where it replaces everything, it has neither.
TEST_F(LoginPagesUiTest, SignInOpenedOverTheCalendarGoesBackByItsControlOrEscape) {
  BackKey::install(*window_);
  auto* nav = Gtk::make_managed<Navigator>(
      "root", std::vector<RouteDef>{
                  {"/", [] { return Gtk::make_managed<Gtk::Box>(); }, nullptr, RouteTransition::none},
                  {"/login", [] { return Gtk::make_managed<LoginPage>(); },
                   [](RouteScope& scope) {
                     Registry::instance().put(std::make_unique<LoginController>(), true);
                     scope.onLeave([] { Registry::instance().remove<LoginController>(true); });
                   },
                   RouteTransition::none}});
  ASSERT_TRUE(nav->push("/"));
  showPage(*nav);
  const auto loginPage = [&] {
    auto pages = test::findAll<LoginPage>(nav->get_visible_child());
    return pages.empty() ? nullptr : pages.front();
  };
  const auto shownOnTop = [&] { return loginPage() && loginPage()->get_mapped(); };

  ASSERT_TRUE(nav->push(LoginPage::kBackRoute));
  ASSERT_TRUE(test::pumpUntil(shownOnTop));
  ASSERT_NE(loginPage()->backButton(), nullptr);
  EXPECT_TRUE(loginPage()->backButton()->get_mapped()) << "in the caption";
  // A registration card over the page: Escape closes the card, then leaves the page.
  AccountFormOpener::openRegist();
  test::sendKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(nav->current(), "/login");
  test::sendKey(*window_, GDK_KEY_Escape);
  EXPECT_EQ(nav->stackNames(), (std::vector<std::string>{"/"}));

  ASSERT_TRUE(nav->push(LoginPage::kBackRoute));
  ASSERT_TRUE(test::pumpUntil(shownOnTop));
  loginPage()->backButton()->clicked();
  EXPECT_EQ(nav->stackNames(), (std::vector<std::string>{"/"}));

  // After a sign-out: the page replaces the calendar, with no way back.
  ASSERT_TRUE(nav->offAll("/login"));
  ASSERT_TRUE(test::pumpUntil(shownOnTop));
  EXPECT_EQ(loginPage()->backButton(), nullptr);
  test::sendKey(*window_, GDK_KEY_Escape);
  EXPECT_EQ(nav->current(), "/login");
  clearPage();
}

// Enter in the last field of the sign-in page and of a form opened as a card over it runs
// the form's main button with its checks: a wrong e-mail gets the button's warning.
TEST_F(LoginPagesUiTest, EnterSubmitsTheSignInAndTheFormCards) {
  BackKey::install(*window_);
  Registry::instance().put(std::make_unique<LoginController>(), true);
  auto* page = Gtk::make_managed<LoginPage>();
  showPage(*page);
  // Enter in `field` shows the warning of `key`: the check the main button runs. Each
  // step's warning differs from the one before, so a toast left on screen does not count.
  const auto enterWarns = [](Gtk::Entry& field, const char* key) {
    field.grab_focus();
    test::sendKey(field, GDK_KEY_Return);
    return test::pumpUntil([&] { return ToastUtil::currentText() == LanguageService::tr(key); });
  };
  LoginController::to().emailInput->setText("not-an-address");
  LoginController::to().checkInput();
  test::pumpPending();
  auto* pwd = test::findAll<PwdTextField>(page).at(0);
  pwd->entry().grab_focus();
  test::typeText(pwd->entry(), "pw");
  EXPECT_TRUE(enterWarns(pwd->entry(), "emailInvalid")) << "sign-in";

  struct Case {
    const char* name;
    bool regist;
    const char* email;
    const char* warning;
  };
  const Case cases[] = {{"registration", true, "", "loginEmailHint"}, {"reset", false, "x", "emailInvalid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.regist ? AccountFormOpener::openRegist() : AccountFormOpener::openForgetPwd();
    auto forms = test::findAll<AccountFormView>(host_->topLayer());
    ASSERT_EQ(forms.size(), 1u);
    const auto& fields = forms[0]->fields();
    ASSERT_TRUE(test::pumpUntil([&] { return fields.back()->entry().get_mapped(); }));
    fields.front()->entry().grab_focus();
    test::typeText(fields.front()->entry(), c.email);
    EXPECT_TRUE(enterWarns(fields.back()->entry(), c.warning));
    test::sendKey(*window_, GDK_KEY_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  }
}

// The custom buttons of the sign-in page and its form cards (links, the round third-party
// button, "Verify Code", the fields' clear and eye buttons, the main buttons): a pointer
// over or pressing one adds none of the desktop theme's grey frame or box, and one that
// the keyboard reaches shows the theme's own ring in its main colour, not the desktop's
// faint dashed frame.
TEST_F(LoginPagesUiTest, ButtonsShowNoDesktopFrameUnderThePointerAndTheThemesRingForTheKeyboard) {
  Registry::instance().put(std::make_unique<LoginController>(), true);
  auto* page = Gtk::make_managed<LoginPage>();
  showPage(*page);
  test::focusWindow(*window_);  // focus is drawn only in the window that has the keyboard
  LoginController::to().emailInput->setText("ann@example.com");  // the clear button shows
  // Checks every shown, pressable button under `root`; returns how many it checked.
  const auto check = [&](Gtk::Widget* root) {
    int checked = 0;
    for (Gtk::Button* b : test::findAll<Gtk::Button>(root)) {
      if (!b->get_mapped() || !b->is_sensitive()) continue;
      SCOPED_TRACE(b->get_name() + " " + typeid(*b).name());
      ++checked;
      const auto rest = drawnAround(*window_, *b);
      b->set_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE, false);
      const auto pressed = drawnAround(*window_, *b);
      b->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE);
      EXPECT_TRUE(!rest.empty() && rest == pressed) << "the pointer over it draws a frame";
      if (!b->get_can_focus()) continue;
      const Color ring = FocusRingStyle::colour();
      window_->set_focus_visible(true);
      b->grab_focus();
      const auto focused = drawnAround(*window_, *b);
      EXPECT_GT(pixelsOf(focused, ring), pixelsOf(rest, ring) + b->get_allocated_width())
          << "no ring of the theme's colour around it";
      window_->set_focus_visible(false);
    }
    return checked;
  };
  for (const auto& [language, dark] : {std::pair{"en", false}, std::pair{"zh_CN", true}}) {
    SCOPED_TRACE(language);
    look(language, dark);
    test::pumpPending();
    EXPECT_NE(named(page, dark ? "login-wechat" : "login-google"), nullptr);
    EXPECT_GE(check(page), 6) << "the links, the third-party button, clear, eye and sign-in";
    for (const char* form : {"login-regist", "login-forget"}) {
      SCOPED_TRACE(form);
      named(page, form)->clicked();
      auto forms = test::findAll<AccountFormView>(host_->topLayer());
      ASSERT_EQ(forms.size(), 1u);
      ASSERT_TRUE(test::pumpUntil([&] { return forms[0]->fields().back()->entry().get_mapped(); }));
      forms[0]->fields().front()->controller().setText("neo@example.com");
      EXPECT_GE(check(forms[0]), 5) << "close, clear, code, eye and the main button";
      static_cast<Gtk::Button&>(forms[0]->closeButton()).clicked();
      ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    }
  }
}

// The dividers of the sign-in page (between the two links, beside "Third Login") show in
// the caption's weak text colour in both themes: the desktop theme's separator vanished on
// the dark page.
TEST_F(LoginPagesUiTest, DividersShowInBothThemes) {
  Registry::instance().put(std::make_unique<LoginController>(), true);
  auto* page = Gtk::make_managed<LoginPage>();
  showPage(*page);
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    look("en", dark);
    const Color weak = ZQColors::getColor("textWeak");
    int lines = 0;
    for (Gtk::Separator* line : test::findAll<Gtk::Separator>(page)) {
      if (!line->get_mapped()) continue;
      ++lines;
      EXPECT_GT(pixelsOf(drawnAround(*window_, *line), weak), 4) << "a divider not in the caption's colour";
    }
    EXPECT_EQ(lines, 3);
  }
}

}  // namespace
}  // namespace moravin
