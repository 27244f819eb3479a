// The About, legal-text and WeChat reminder pages on screen against the fake cloud: what
// they show in English and Simplified Chinese, light and dark, and what their rows, links
// and QR code do.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <string>
#include <vector>

#include "app/modules/mine/about_ui/account_ui_fixture.h"
#include "components/button/fitted_label.h"
#include "components/common/network_image_loader.h"
#include "fakes/fake_account_cloud.h"
#include "framework/ui/back_key.h"
#include "init/app_identity.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/mine/pages/about_page.h"
#include "modules/mine/pages/privacy_policy_page.h"
#include "modules/mine/pages/user_agreement_page.h"
#include "modules/mine/pages/wechat_notify_opener.h"
#include "modules/mine/pages/wechat_notify_page.h"
#include "modules/mine/views/wechat_qr_image.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "support/fake_orlenta.h"
#include "support/keys.h"

namespace moravin {
namespace {

// The first button of `root` whose label reads `text`.
Gtk::Button* buttonWithText(Gtk::Widget* root, const std::string& text) {
  // The match is exact and runs on displayed text, so callers pass the string in the current
  // language. Null means no button carries it.
  for (Gtk::Button* b : test::findAll<Gtk::Button>(root)) {
    for (Gtk::Label* l : test::findAll<Gtk::Label>(b)) {
      if (l->get_text() == text) return b;
    }
  }
  return nullptr;
}

// Whether a label or a fitted label (the settings rows') of `root` holds `text`.
bool showsText(Gtk::Widget* root, const std::string& text) {
  // Matches a part of the text, so "(" is enough to find a version followed by its build. Fitted
  // labels need a search of their own because they are read through text(), not get_text().
  for (Gtk::Label* l : test::findAll<Gtk::Label>(root)) {
    if (l->get_text().find(text) != Glib::ustring::npos) return true;
  }
  for (FittedLabel* l : test::findAll<FittedLabel>(root)) {
    if (l->text().find(text) != std::string::npos) return true;
  }
  return false;
}

// Milliseconds in one day: 24 * 60 * 60 * 1000. Multiplied by a day number it gives the start of
// that day, counted from the epoch.
constexpr std::int64_t WechatQrCodeDay() { return 86'400'000; }

class AccountPagesUiTest : public test::AccountUiTest {
 protected:
  // Built on cloud_, which belongs to the base fixture and therefore exists before this member.
  test::FakeAccountCloud accounts_{cloud_};
};

TEST_F(AccountPagesUiTest, AboutShowsContactVersionAndLinksByLanguage) {
  test::ScopedFakeOrlenta engine;
  CalendarConfigService config;
  Registry::instance().put(std::make_unique<CalendarService>(config, nullptr, Orlenta::shared(),
                                                             CalendarService::UserData{}),
                           true);
  auto* page = Gtk::make_managed<AboutPage>();
  showPage(*page);
  EXPECT_EQ(page->agreementLink(), nullptr) << "English: no user agreement";
  EXPECT_TRUE(showsText(page, kSupportEmail));
  EXPECT_TRUE(showsText(page, "(")) << "version(build)";
  snap("about_en_light");
  look("en", true);
  snap("about_en_dark");
  // Counted after both the light and the dark look, so it also covers the theme change.
  EXPECT_EQ(cloud_.requestCount("api/contantus"), 0u) << "nothing is asked outside Simplified Chinese";

  // Simplified Chinese: a new opening asks for the contact and shows the service's address.
  look("zh_CN", false);
  // The overlay holds one main child, so the old page has to go before another can be added. The
  // page pointer is dangling until the next line sets it.
  clearPage();
  page = Gtk::make_managed<AboutPage>();
  showPage(*page);
  // The address comes from the cloud's answer, so it appears some time after the page does and has
  // to be polled for.
  ASSERT_TRUE(test::pumpUntil([&] { return showsText(page, test::FakeAccountCloud::kContactEmail); }));
  ASSERT_NE(page->agreementLink(), nullptr);
  snap("about_zh_light");
  look("zh_CN", true);
  snap("about_zh_dark");

  page->contactRow()->clicked();
  ASSERT_EQ(host_->count(), 1u);
  snap("about_contact_alert");
  // Searches the top layer only, so a button of the page underneath can't be taken for the
  // alert's.
  Gtk::Button* copy = buttonWithText(host_->topLayer(), LanguageService::tr("copy"));
  ASSERT_NE(copy, nullptr);
  copy->clicked();
  test::pumpPending();
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), test::FakeAccountCloud::kContactEmail);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("copySuccess"));
  // The alert closes by itself after copying. The version taps below count layers from zero, so
  // the test stops here if it stays open.
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(host_->count(), 0u);

  // Five quick taps (as fast as the test runs) open the page JSON.
  for (int i = 0; i < 4; ++i) page->versionRow()->clicked();
  // Four taps are one short: the count is still 0 here, and the fifth tap brings it to 1.
  EXPECT_EQ(host_->count(), 0u);
  page->versionRow()->clicked();
  ASSERT_EQ(host_->count(), 1u);
  EXPECT_TRUE(showsText(host_->topLayer(), "缓存日志"));
  EXPECT_TRUE(showsText(host_->topLayer(), "\"monthOffset\":0"));
  snap("about_page_cache");
  host_->closeTop();

  page->agreementLink()->clicked();
  ASSERT_EQ(host_->count(), 1u);
  auto agreements = test::findAll<UserAgreementPage>(host_->topLayer());
  ASSERT_EQ(agreements.size(), 1u);
  // The card is laid out by the main loop after the click, so its width means nothing until it has
  // a real height.
  ASSERT_TRUE(test::pumpUntil([&] { return agreements[0]->get_allocated_height() > 100; }));
  EXPECT_NEAR(agreements[0]->get_allocated_width(), 500, 1);
  snap("user_agreement_zh_dark");
  static_cast<Gtk::Button*>(agreements[0]->closeButton())->clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(host_->count(), 0u);
}

TEST_F(AccountPagesUiTest, PrivacyPolicyKeepsEmptyTextsInPlaceAndScrollsUnderItsTitle) {
  for (const char* language : {"en", "zh_CN"}) {
    SCOPED_TRACE(language);
    const bool chs = std::string(language) == "zh_CN";
    // The chs flag doubles as the dark flag, so the two passes are English in light and Chinese in
    // dark.
    look(language, chs);
    bool closed = false;
    auto* page = Gtk::make_managed<PrivacyPolicyPage>([&] { closed = true; });
    page->set_size_request(500, 500);
    showPage(*page);
    const auto& labels = page->labels();
    ASSERT_EQ(labels.size(), page->items().size());
    std::map<std::string, Gtk::Label*> byKey;
    // labels() and items() run in parallel: label i shows item i. The size check above must hold
    // before they are paired by index.
    for (std::size_t i = 0; i < labels.size(); ++i) byKey[page->items()[i].key] = labels[i];
    for (const char* key : {"privacyPolicySubTitle8", "privacyPolicySubContent8_1", "privacyPolicySubContent6_3"}) {
      // In English the text must be empty and in Chinese it must not be. In both cases the label
      // itself exists, which is what keeps the order of the paragraphs.
      EXPECT_EQ(byKey[key]->get_text().empty(), !chs) << key << " keeps its place either way";
    }
    // The gaps before headings 7 and 8.
    EXPECT_EQ(byKey["privacyPolicySubContent6_3"]->get_margin_bottom(), chs ? 30 : 0);
    EXPECT_EQ(byKey["privacyPolicySubContent7_1"]->get_margin_bottom(), chs ? 30 : 0);
    // This margin is 10 in both languages, unlike the two above, which drop from 30 to 0 when
    // their text is empty.
    EXPECT_EQ(byKey["privacyPolicySubContent6_2"]->get_margin_bottom(), 10);
    auto scrolls = test::findAll<Gtk::ScrolledWindow>(page);
    ASSERT_EQ(scrolls.size(), 1u);
    auto adjustment = scrolls[0]->get_vadjustment();
    EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the text is longer than the card";
    // GTK limits the value to upper minus page size, so asking for upper lands exactly at the end
    // of the text.
    adjustment->set_value(adjustment->get_upper());
    test::pumpPending();
    EXPECT_TRUE(page->closeButton()->get_mapped()) << "the close button stays while the text scrolls";
    snap(std::string("privacy_") + (chs ? "zh_dark" : "en_light"));
    static_cast<Gtk::Button*>(page->closeButton())->clicked();
    EXPECT_TRUE(closed);
    // The page's callback refers to this pass's closed variable, so the page is destroyed before
    // that variable goes out of scope. It also frees the overlay for the next language.
    clearPage();
  }
}

TEST_F(AccountPagesUiTest, UserAgreementOutsideChineseIsEmptyButCloses) {
  bool closed = false;
  auto* page = Gtk::make_managed<UserAgreementPage>([&] { closed = true; });
  showPage(*page);
  // 22 labels in all. They are built even though each one is blank, so the count doesn't depend on
  // the language.
  ASSERT_EQ(page->labels().size(), 2u + 6u + 4u + 3u + 1u + 4u + 1u + 1u);
  for (Gtk::Label* label : page->labels()) EXPECT_EQ(label->get_text(), "");
  static_cast<Gtk::Button*>(page->closeButton())->clicked();
  EXPECT_TRUE(closed);
}

// The QR code: one request a day per account, the cookie with it, an empty square when the
// host refuses.
TEST_F(AccountPagesUiTest, QrCodeIsFetchedPerDayAndPerAccount) {
  accounts_.addAccount("ann@example.com", "pw", "mid-ann");
  accounts_.addAccount("bob@example.com", "pw", "mid-bob");
  NetworkImageLoader loader(home_.cacheDir() / "images");
  // One hour into day 19800: 1,710,720,000,000 + 3,600,000 ms. Dividing by a day's length and
  // dropping the rest gives 19800, the ts expected below.
  FixedClock clock(DateTime::fromMillisecondsSinceEpoch(19'800 * WechatQrCodeDay() + 3'600'000, true));
  ShotController shot;
  // Each call builds a new page but shares the clock and the loader, so a picture kept between
  // openings comes from the loader and not from the page. The check inside is an EXPECT because a
  // gtest ASSERT can't be used in a function that returns a value.
  const auto open = [&](const char* name) {
    WechatNotifyPage::Options options;
    options.clock = &clock;
    options.loader = &loader;
    clearPage();
    auto* page = Gtk::make_managed<WechatNotifyPage>(shot, options);
    showPage(*page);
    // Waits for loading to end either way, so the refused request at the end returns failed
    // instead of running into the timeout.
    EXPECT_TRUE(test::pumpUntil([&] { return page->qrImage()->state() != WechatQrImage::State::loading; }));
    snap(name);
    return page->qrImage()->state();
  };
  const std::string path = "api/wechat/gongzhonghao/app/qrcode";

  signIn(test::FakeAccountCloud::cookieOf("mid-ann"));
  EXPECT_EQ(open("wechat_en_light"), WechatQrImage::State::loaded);
  // Must stop the test on failure, since the next line reads the first request by index.
  ASSERT_EQ(cloud_.requestCount(path), 1u);
  const test::FakeRequest first = cloud_.requestsTo(path)[0];
  EXPECT_EQ(first.queryValue("ts"), "19800");
  EXPECT_EQ(first.header("cookie"), test::FakeAccountCloud::cookieOf("mid-ann"));
  look("zh_CN", true);
  EXPECT_EQ(open("wechat_zh_dark"), WechatQrImage::State::loaded);
  // Language and theme have both changed since the first opening, yet no second request is made:
  // neither is part of what identifies the picture.
  EXPECT_EQ(cloud_.requestCount(path), 1u) << "the same day: the cached picture";

  signIn(test::FakeAccountCloud::cookieOf("mid-bob"));
  EXPECT_EQ(open("wechat_other_account"), WechatQrImage::State::loaded);
  // The day is still 19800, so the account alone causes this second request.
  ASSERT_EQ(cloud_.requestCount(path), 2u) << "another account never sees the first one's code";
  EXPECT_EQ(cloud_.requestsTo(path)[1].header("cookie"), test::FakeAccountCloud::cookieOf("mid-bob"));

  // The very first millisecond of day 19801, 23 hours after the earlier time. It checks that the
  // change comes at the day's boundary and not 24 hours after the last fetch.
  clock.set(DateTime::fromMillisecondsSinceEpoch(19'801 * WechatQrCodeDay(), true));
  EXPECT_EQ(open("wechat_next_day"), WechatQrImage::State::loaded);
  ASSERT_EQ(cloud_.requestCount(path), 3u);
  EXPECT_EQ(cloud_.requestsTo(path)[2].queryValue("ts"), "19801");

  auth_->logout();
  EXPECT_EQ(open("wechat_signed_out"), WechatQrImage::State::failed) << "refused: the square stays empty";
  // The request is still sent when signed out, with a cookie header that is present but empty. A
  // missing header would read "absent" and fail.
  EXPECT_EQ(cloud_.requestsTo(path).back().header("cookie").value_or("absent"), "");
}

TEST_F(AccountPagesUiTest, TheRemindersEditorsOpenThePageAsACard) {
  EditorDialogs::install(&WechatNotifyOpener::editorDialogs());
  // showPage isn't called here, so the window has to be shown explicitly for the card to get a
  // size.
  window_->show_all();
  EditorDialogs::get()->showWechatNotifyPage();
  ASSERT_EQ(host_->count(), 1u);
  auto pages = test::findAll<WechatNotifyPage>(host_->topLayer());
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return pages[0]->get_allocated_height() > 100; }));
  EXPECT_NEAR(pages[0]->get_allocated_height(), 430, 1);
  EXPECT_NEAR(pages[0]->get_allocated_width(), 380, 1);
  test::pumpFor(std::chrono::milliseconds{500});
  snap("wechat_card");
  // Found by widget name, so the search doesn't depend on the language or on the button having any
  // text.
  for (Gtk::Button* b : test::findAll<Gtk::Button>(pages[0])) {
    if (b->get_name() == "wechat-close") b->clicked();
  }
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(host_->count(), 0u);
  // The installed pointer is global and outlives the fixture, so it is reset for the tests that
  // follow.
  EditorDialogs::install(nullptr);
}

// The cards that only their cross closes (a click outside leaves them): Escape closes
// them as the cross does.
TEST_F(AccountPagesUiTest, EscapeClosesTheCardsThatTheirCrossCloses) {
  EditorDialogs::install(&WechatNotifyOpener::editorDialogs());
  // Escape is sent to the window and not to a card, so the window needs this handler before the
  // first key arrives.
  BackKey::install(*window_);
  window_->show_all();
  const std::pair<const char*, std::function<void()>> cards[] = {
      {"user agreement", &AboutPage::jump2Agreement},
      {"privacy policy", &AboutPage::jump2Privacy},
      {"wechat reminders", [] { EditorDialogs::get()->showWechatNotifyPage(); }},
  };
  for (const auto& [name, open] : cards) {
    SCOPED_TRACE(name);
    open();
    ASSERT_EQ(host_->count(), 1u);
    // The key is sent only once the card is on screen, so it can't arrive before there is
    // something to close.
    ASSERT_TRUE(test::pumpUntil([&] { return host_->topLayer()->get_mapped(); }));
    test::sendKey(*window_, GDK_KEY_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    // If Escape left a card open, the EXPECT above lets the loop go on. Emptying the host keeps
    // that failure from also breaking the next card's count of 1.
    host_->closeAll();
  }
  EditorDialogs::install(nullptr);
}

}  // namespace
}  // namespace moravin
