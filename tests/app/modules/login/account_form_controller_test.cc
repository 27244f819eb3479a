// The registration and password-reset forms against the stateful account fake: the checks
// before anything is sent (first failure only), the bodies and queries as sent, the whole
// road from code to new account or new password, one failure table for all four requests,
// and what a closed form keeps (nothing).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_account_cloud.h"
#include "modules/login/controllers/forget_pwd_controller.h"
#include "modules/login/controllers/regist_controller.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using nlohmann::ordered_json;
// Taken from the fake, so that what the tests type into a form is the code the fake service
// accepts.
constexpr const char* kCode = test::FakeAccountCloud::kCode;

// ordered_json iterates in insertion order, so the names come back in the order the body had when
// it was sent; a plain nlohmann::json would hand them back sorted.
std::vector<std::string> keysOf(const ordered_json& body) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  return keys;
}

// Runs both forms through one set of counters. The controllers live in the global Registry, not in
// the fixture, and report to the fixture through the Ui callbacks set in open().
class AccountFormTest : public test::CloudFixture {
 protected:
  // The forms go before the base fixture is torn down: their callbacks point into this fixture,
  // and the registry outlives it. Both kinds are removed because a test may have opened either or
  // both.
  void TearDown() override {
    Registry::instance().remove<RegistController>(true);
    Registry::instance().remove<ForgetPwdController>(true);
    CloudFixture::TearDown();
  }

  // Gives a fresh form with all counters at zero, so a loop can open one per case and check
  // absolute counts. A reference from an earlier open() of the same kind is dead after this call.
  template <class C>
  C& open() {
    // Removed before the counters are reset, so that nothing the old form does while closing is
    // counted for the new one.
    Registry::instance().remove<C>(true);
    loadings_ = dismissals_ = closes_ = 0;
    C& c = Registry::instance().put(std::make_unique<C>(), true);
    AccountFormController::Ui ui;
    ui.showLoading = [this] { ++loadings_; };
    ui.dismissLoading = [this] { ++dismissals_; };
    ui.close = [this] { ++closes_; };
    c.setUi(ui);
    return c;
  }
  static void fill(AccountFormController& c, const std::string& email, const std::string& code) {
    c.emailInput->setText(email);
    c.codeInput->setText(code);
  }
  // Asks for a code and waits for the answer (none when nothing was sent).
  std::optional<bool> askCode(AccountFormController& c) {
    // The optional tells "not answered yet" from an answer of false, so the wait below ends on
    // either answer.
    std::optional<bool> answer;
    c.getVerifyCode([&](bool sent) { answer = sent; });
    EXPECT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
    return answer;
  }
  // Runs a submit and waits until its request ended.
  void submit(AccountFormController& c, const std::function<void()>& press) {
    press();
    // busy() is read right after the press: a submit stopped by the form's own checks is not busy
    // and needs no wait. A failed ASSERT leaves only this helper, not the test that called it.
    if (c.busy()) {
      ASSERT_TRUE(test::pumpUntil([&] { return !c.busy(); }));
    }
  }

  // Built on the base fixture's cloud_, which already exists because bases are constructed before
  // members.
  test::FakeAccountCloud accounts_{cloud_};
  int loadings_ = 0;
  int dismissals_ = 0;
  int closes_ = 0;
};

// Most rows break several rules at once, and the expected toast names the one that must win. This
// pins the order of the checks, not just their presence.
TEST_F(AccountFormTest, ChecksStopAtTheFirstFailureAndSendNothing) {
  struct Case {
    const char* name;
    // Chooses the form, and with it what the third and fourth texts mean.
    bool regist;
    const char* email;
    const char* code;
    const char* third;   // nickname or new password
    const char* fourth;  // password or repetition
    const char* toast;
  };
  // Two rows carry more than their names say. " Pw-1234 " is nine characters as typed but seven
  // once trimmed, so the length is taken after trimming. "secret1" and "secret2" have seven
  // letters each, yet the toast is about the difference, so the comparison comes before the length
  // check.
  const std::vector<Case> cases = {
      {"regist all empty", true, "", "", "", "", "Please input email"},
      {"regist malformed, rest empty", true, "a@b", "", "", "", "Please enter a valid e-mail address"},
      {"regist only an address", true, " ann@example.com ", "", "", "", "Please input verify code"},
      {"regist nickname of spaces", true, "ann@example.com", "1", "   ", "pw", "Please input nickname"},
      {"regist password of spaces", true, "ann@example.com", "1", "Ann", "   ", "Please input password"},
      {"reset all empty", false, "", "", "", "", "Please input email"},
      {"reset only an address", false, "ann@example.com", "  ", "pw", "pw", "Please input verify code"},
      {"reset repeat empty", false, "ann@example.com", "1", "pw", "", "Please input password"},
      {"reset new empty", false, "ann@example.com", "1", " ", "pw", "Please input password"},
      {"reset one letter apart", false, "ann@example.com", "1", "secret1", "secret2", "Password is inconsistent"},
      // The service refuses shorter new passwords: the form says so in the interface's language.
      {"regist seven letters", true, "ann@example.com", "1", "Ann", " Pw-1234 ", "The password needs at least 8 characters"},
      {"reset seven letters", false, "ann@example.com", "1", "Pw-1234", "Pw-1234", "The password needs at least 8 characters"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.regist) {
      RegistController& c = open<RegistController>();
      fill(c, k.email, k.code);
      c.nicknameInput->setText(k.third);
      c.pwdInput->setText(k.fourth);
      c.regist();
    } else {
      ForgetPwdController& c = open<ForgetPwdController>();
      fill(c, k.email, k.code);
      c.pwdInput->setText(k.third);
      c.pwdAgainInput->setText(k.fourth);
      c.forgetPwd();
    }
    EXPECT_EQ(ToastUtil::currentText(), k.toast);
    // A failed check is a "warn"; a failed request is an "error", as the failure table below
    // expects.
    EXPECT_EQ(ToastUtil::currentKind(), "warn");
    EXPECT_EQ(loadings_, 0);
  }
  // Counted once after the loop: a single request from any row would show here.
  EXPECT_EQ(cloud_.requestCount("api/email/app/register"), 0u);
  EXPECT_EQ(cloud_.requestCount("api/email/app/retrievepwd"), 0u);
}

TEST_F(AccountFormTest, RegistrationFromCodeToAccountSignsNobodyIn) {
  RegistController& c = open<RegistController>();
  c.emailInput->setText("  new@example.com ");
  // ASSERT, because the rest of the road builds on the code having been sent.
  ASSERT_EQ(askCode(c), true);
  EXPECT_EQ(ToastUtil::currentText(), "Verify code sended");
  const auto asked = cloud_.requestsTo("api/email/app/register/code");
  ASSERT_EQ(asked.size(), 1u);
  // The address was typed with spaces around it and must arrive without them. Comparing vectors
  // also fixes the order of the parameters.
  EXPECT_EQ(asked[0].query, (std::vector<std::pair<std::string, std::string>>{{"email", "new@example.com"},
                                                                               {"lang", "usa"}}));

  // Each field is typed with spaces around it, so the body below shows that each one is trimmed.
  c.codeInput->setText(std::string(" ") + kCode + " ");
  c.nicknameInput->setText(" Neo ");
  c.pwdInput->setText(" Pw-new-55 ");
  submit(c, [&] { c.regist(); });

  const auto sent = cloud_.requestsTo("api/email/app/register");
  ASSERT_EQ(sent.size(), 1u);
  const ordered_json body = sent[0].json();
  EXPECT_EQ(keysOf(body), (std::vector<std::string>{"email", "password", "nickname", "verifycode", "lang"}));
  EXPECT_EQ(body, (ordered_json{{"email", "new@example.com"}, {"password", "Pw-new-55"}, {"nickname", "Neo"},
                                {"verifycode", kCode}, {"lang", "usa"}}));
  EXPECT_EQ(ToastUtil::currentText(), "Regist Success");
  EXPECT_EQ(closes_, 1);
  // One overlay for the code request and one for the registration, each shown and dismissed once;
  // only the registration closes the form.
  EXPECT_EQ(loadings_, 2);
  EXPECT_EQ(dismissals_, 2);
  ASSERT_TRUE(accounts_.account("new@example.com"));
  EXPECT_TRUE(accounts_.passwordIs("new@example.com", "Pw-new-55"));
  EXPECT_FALSE(auth_->isSignedIn()) << "registering does not sign in";

  // Removed first, so that the log searched below also covers what is written while the form
  // closes.
  Registry::instance().remove<RegistController>(true);
  EXPECT_FALSE(test::CapturedLog::contains("Pw-new-55"));
  EXPECT_FALSE(test::CapturedLog::contains(kCode));
}

TEST_F(AccountFormTest, ResetComparesTrimmedPasswordsAndSetsTheNewOne) {
  // The account starts with another password, so the check at the end can hold only if the reset
  // replaced it.
  accounts_.addAccount("ann@example.com", "old-pw");
  ForgetPwdController& c = open<ForgetPwdController>();
  c.emailInput->setText("ann@example.com");
  ASSERT_EQ(askCode(c), true);
  EXPECT_EQ(cloud_.requestsTo("api/email/app/retrievepwd/code")[0].query,
            (std::vector<std::pair<std::string, std::string>>{{"email", "ann@example.com"}, {"lang", "usa"}}));
  c.codeInput->setText(kCode);
  c.pwdInput->setText("Pw-reset-9");
  c.pwdAgainInput->setText("Pw-reset-9 ");  // a trailing space is no difference
  submit(c, [&] { c.forgetPwd(); });

  const auto sent = cloud_.requestsTo("api/email/app/retrievepwd");
  ASSERT_EQ(sent.size(), 1u);
  // ordered_json keeps its members in a vector, so == compares their order too and no separate
  // list of keys is needed.
  EXPECT_EQ(sent[0].json(), (ordered_json{{"username", "ann@example.com"}, {"newpassword", "Pw-reset-9"},
                                          {"newpassword2", "Pw-reset-9"}, {"verifycode", kCode}}))
      << "members in order, trimmed, no lang";
  EXPECT_EQ(ToastUtil::currentText(), "Modify Success");
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(accounts_.passwordIs("ann@example.com", "Pw-reset-9"));
  Registry::instance().remove<ForgetPwdController>(true);
  EXPECT_FALSE(test::CapturedLog::contains("Pw-reset-9"));
}

TEST_F(AccountFormTest, CodeForAnAddressThatIsNoneIsNotAsked) {
  // Besides the empty one, both addresses lack a dot after the @.
  for (const char* email : {"", "a@b", "ann@example"}) {
    SCOPED_TRACE(email);
    RegistController& c = open<RegistController>();
    c.emailInput->setText(email);
    // An empty optional is not equal to false, so this also requires that the callback was run,
    // though no request goes out.
    EXPECT_EQ(askCode(c), false);
    EXPECT_EQ(ToastUtil::currentKind(), "warn");
  }
  EXPECT_EQ(cloud_.requestCount("api/email/app/register/code"), 0u);
}

// Every request of the forms fails the same way: its toast, the overlay closed, the fields
// kept, the form open, a code request answered false (so no countdown).
TEST_F(AccountFormTest, FailuresShowTheirToastAndKeepTheForm) {
  struct Request {
    const char* tag;
    const char* path;
    std::function<void(AccountFormTest&)> run;  // leaves the form's outcome in lastAnswer_
  };
  // arrange prepares the fake for one path; toast gives the expected text for a request's tag, or
  // an empty string where only the kind of toast is checked.
  struct Failure {
    const char* name;
    std::function<void(test::FakeCloud&, const std::string& path)> arrange;
    std::function<std::string(const std::string& tag)> toast;
  };
  const std::vector<Failure> failures = {
      {"errordesc",
       [](test::FakeCloud& cloud, const std::string& path) {
         // Replies are set by method and path. The code requests are GET and the submits POST, and
         // of the four paths only theirs contain "code".
         cloud.reply(path.find("code") != std::string::npos ? "GET" : "POST", path,
                     test::FakeReply::envelope(nullptr, 0, 7, "refused by the service"));
       },
       [](const std::string&) { return "refused by the service"; }},
      {"empty errordesc",
       [](test::FakeCloud& cloud, const std::string& path) {
         // With no text from the service the form builds its own from the tag and the error
         // number, for example "regist Failed (errorid:42)".
         cloud.reply(path.find("code") != std::string::npos ? "GET" : "POST", path,
                     test::FakeReply::envelope(nullptr, 0, 42, ""));
       },
       [](const std::string& tag) { return tag + " Failed (errorid:42)"; }},
      {"status 500",
       [](test::FakeCloud& cloud, const std::string& path) {
         test::Fault f;
         f.status = 500;
         cloud.fault(path, f);
       },
       [](const std::string&) { return "Server error"; }},
      {"dropped connection",
       [](test::FakeCloud& cloud, const std::string& path) {
         test::Fault f;
         f.drop = true;
         cloud.fault(path, f);  // every request: a re-sent one drops too
       },
       [](const std::string&) { return ""; }},
      {"time-out",
       [](test::FakeCloud& cloud, const std::string& path) {
         // The client gives up after one second, well before the reply delayed by three.
         BaseClient::Config config;
         config.timeoutSeconds = 1;
         BaseClient::init(config);
         test::Fault f;
         f.delayMs = 3000;
         cloud.fault(path, f);
       },
       [](const std::string&) { return ""; }},
  };
  // Each name is both trace label and selector. Five failures by four forms make twenty runs.
  const std::vector<std::string> forms = {"getVerifyCode regist", "getVerifyCode reset", "regist", "forgetPwd"};
  for (const Failure& failure : failures) {
    for (const std::string& form : forms) {
      SCOPED_TRACE(std::string(failure.name) + " / " + form);
      // Faults and the client's configuration outlast a run. Without these two calls the
      // one-second limit of a time-out run, for one, would carry over into the next.
      cloud_.clearFaults();
      BaseClient::init();
      const bool regist = form == "regist" || form == "getVerifyCode regist";
      // rfind with position 0 tests for a prefix. Both code requests share the tag
      // "getVerifyCode", while a submit's tag is its own name.
      const bool code = form.rfind("getVerifyCode", 0) == 0;
      const std::string path = code ? (regist ? "api/email/app/register/code" : "api/email/app/retrievepwd/code")
                                    : (regist ? "api/email/app/register" : "api/email/app/retrievepwd");
      const std::string tag = code ? "getVerifyCode" : form;
      failure.arrange(cloud_, path);
      const std::size_t before = cloud_.requestCount(path);
      AccountFormController* c = nullptr;
      if (regist) {
        RegistController& r = open<RegistController>();
        r.nicknameInput->setText("Neo");
        // Nine characters, enough for the length check, so the failure comes from the request and
        // not from the form.
        r.pwdInput->setText("Pw-fail-1");
        c = &r;
      } else {
        ForgetPwdController& f = open<ForgetPwdController>();
        f.pwdInput->setText("Pw-fail-1");
        f.pwdAgainInput->setText("Pw-fail-1");
        c = &f;
      }
      fill(*c, "x@example.com", "123456");
      test::CapturedLog::clear();
      if (code) {
        EXPECT_EQ(askCode(*c), false);
      } else if (regist) {
        // The cast is valid because the same regist flag decided which controller c points to.
        submit(*c, [&] { static_cast<RegistController*>(c)->regist(); });
      } else {
        submit(*c, [&] { static_cast<ForgetPwdController*>(c)->forgetPwd(); });
      }
      // Counts add up over the runs, hence the comparison with the earlier value. It asks for
      // more, not for exactly one more, since a dropped request may be sent again.
      EXPECT_GT(cloud_.requestCount(path), before);
      EXPECT_EQ(ToastUtil::currentKind(), "error");
      const std::string toast = failure.toast(tag);
      if (!toast.empty()) EXPECT_EQ(ToastUtil::currentText(), toast);
      EXPECT_EQ(loadings_, 1);
      EXPECT_EQ(dismissals_, 1) << "the overlay closes";
      EXPECT_EQ(closes_, 0) << "the form stays";
      EXPECT_EQ(c->emailInput->text(), "x@example.com") << "fields are kept";
      EXPECT_EQ(c->codeInput->text(), "123456");
    }
  }
  EXPECT_FALSE(accounts_.account("x@example.com"));
}

TEST_F(AccountFormTest, AClosedFormForgetsItsFieldsAndALateReplyOnlyToasts) {
  // The delay keeps the registration unanswered while the form is removed.
  test::Fault slow;
  slow.delayMs = 300;
  cloud_.fault("api/email/app/register", slow);
  accounts_.addAccount("old@example.com", "pw");
  RegistController& c = open<RegistController>();
  c.emailInput->setText("late@example.com");
  ASSERT_EQ(askCode(c), true);
  c.codeInput->setText(kCode);
  c.nicknameInput->setText("Late");
  c.pwdInput->setText("Pw-late-3");
  // Called directly, since submit() would wait for the request to end and the form must close
  // before that.
  c.regist();
  // Shared copies keep the two inputs alive after the controller is gone, so their texts can still
  // be read; c itself must not be used after the removal.
  const std::shared_ptr<TextEditingController> pwd = c.pwdInput;
  const std::shared_ptr<TextEditingController> code = c.codeInput;
  Registry::instance().remove<RegistController>(true);
  EXPECT_TRUE(pwd->empty()) << "no password stays in memory after the form";
  EXPECT_TRUE(code->empty());

  ASSERT_TRUE(test::pumpUntil([&] { return ToastUtil::currentText() == "Regist Success"; }));
  // Runs what is still queued after the toast, so that a late call to close or dismiss would be
  // counted before the checks.
  test::pumpPending();
  EXPECT_EQ(closes_, 0) << "the closed form is not touched again";
  // Two overlays were shown, one for the code and one for the registration, so one dismissal is
  // expected: 2 - 1.
  EXPECT_EQ(dismissals_, loadings_ - 1) << "only the code request's overlay was closed by the form";
}

}  // namespace
}  // namespace moravin
