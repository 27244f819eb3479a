/*
 * Draws the About view anew on each update and opens its alerts and legal cards. The constructor
 * registers a fresh controller, connects the signals that lead to rebuild(), draws once and then
 * asks for the contact record. The row actions test controller_ first, because it turns null when
 * the controller closes while the page still exists. The alerts and cards share one pattern: their
 * callbacks hold a dialog id that is filled in once the dialog is open.
 */
#include "modules/mine/pages/about_page.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "components/common/common_scroll_view.h"
#include "components/dialog/dialog_util.h"
#include "components/setting/setting_click_bar.h"
#include "framework/registry.h"
#include "init/app_identity.h"
#include "init/constants.h"
#include "modules/mine/pages/privacy_policy_page.h"
#include "modules/mine/pages/user_agreement_page.h"
#include "net/package_info.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

constexpr double kLegalCardSide = 500;


// The button and its label are managed, so the caller has to add the button to a container, which
// then owns both.
Gtk::Button* link(const std::string& text, std::function<void()> onTap, const char* name) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("textMain14");
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_halign(Gtk::ALIGN_CENTER);
  button->add(*label);
  button->signal_clicked().connect(std::move(onTap));
  return button;
}

// An alert with `text` (in `content` when given), "Cancel" and "Copy" (which copies the
// text and says so).
void showCopyAlert(const std::string& title, const std::string& text, Gtk::Widget* content = nullptr) {
  // The callbacks are built before the dialog call returns its id, so they share a heap value and
  // read it when tapped; a plain copy would stay 0.
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr("copy"),
      [id, text] {
        // This is the clipboard that an ordinary paste reads, not the primary selection filled by
        // marking text.
        Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(text);
        ToastUtil::success(LanguageService::tr("copySuccess"));
        DialogUtil::close(*id);
      },
      title, content != nullptr ? DialogAlertOptions{.contentWidget = content} : DialogAlertOptions{.content = text});
}

// The page JSON is one long line: it wraps anywhere and scrolls inside the alert.
Gtk::Widget* jsonView(const std::string& json) {
  auto* label = Gtk::make_managed<Gtk::Label>(json);
  label->get_style_context()->add_class("alert-content");
  label->set_line_wrap(true);
  // Breaks between words where it can and inside a word otherwise, which a long run of JSON
  // without spaces needs.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_selectable(true);
  label->set_xalign(0);
  // Caps the width the label asks for. The scroller below never scrolls sideways and so takes its
  // width from its content; without the cap the single long line would widen the alert.
  label->set_max_width_chars(40);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_size_request(scaledPx(300), scaledPx(320));
  scroll->set_margin_start(scaledPx(16));
  scroll->set_margin_end(scaledPx(16));
  scroll->set_margin_top(scaledPx(10));
  scroll->add(*label);
  return scroll;
}

// A legal page as a card over a transparent barrier; its cross (and Escape) closes the card.
template <class Page>
void showLegal() {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* page = Gtk::make_managed<Page>([id] {
    // The id is still 0 until showCommonDialog() has returned, and there is nothing to close by
    // then.
    if (*id != 0) DialogUtil::close(*id);
  });
  DialogCommonOptions options;
  // The side is in unscaled units: at a scaleFactor of 1.2 the card is 600 by 600.
  options.width = kLegalCardSide * scaleFactor;
  options.height = kLegalCardSide * scaleFactor;
  options.backCloses = true;  // as its cross
  *id = DialogUtil::showCommonDialog(Rgba{}, page, options);
}

}  // namespace

// The comma expression removes the registered controller before put() adds the new one, and its
// left side is sure to run first. The removal can close an older page's controller, and that page
// then clears its own pointer.
AboutPage::AboutPage(AboutController::Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_((Registry::instance().remove<AboutController>(),  // never another page's
                   &Registry::instance().put(std::make_unique<AboutController>(std::move(options))))) {
  set_name("about-page");
  lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
  // From here on the page keeps its last drawing: rebuild() and the row actions return early, and
  // the destructor leaves the registration alone.
  lifetime_.add(controller_->signalClosed().connect([this] { controller_ = nullptr; }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  rebuild();
  // Comes last, so that an update it leads to finds the handler connected and the page already
  // drawn.
  controller_->getContract();
}

AboutPage::~AboutPage() {
  // Only its own: a page opened after this one may hold the registration by now.
  if (controller_ != nullptr) Registry::instance().remove<AboutController>();
}

void AboutPage::rebuild() {
  if (controller_ == nullptr) return;
  disposer_.disposeChildren();
  // These buttons belonged to the children just disposed. agreement_ stays null unless the
  // language is "chs", and callers have to fetch the pointers again after each rebuild.
  contact_ = version_ = agreement_ = privacy_ = nullptr;

  auto* logo = Gtk::make_managed<Gtk::Image>(
      ZQImageLoader::render(ZQImages::getImgPath("appLogo", ImageFormat::svg), scaledPx(60), scaledPx(60)));
  logo->set_margin_top(scaledPx(30));
  logo->set_margin_bottom(scaledPx(20));

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  // Decides two things that must agree: whether a third row follows, and whether the version row
  // is square or has the card's bottom shape as the last row.
  const bool systemRow = controller_->showSystemVersion();
  SettingClickBar::Options contact;
  contact.title = LanguageService::tr("contractUs");
  contact.value = controller_->contactEmail();
  contact.shape = SettingShape::top;
  contact.arrowSize = 0;
  contact.trailingGap = 15 * scaleFactor;
  contact.onTap = [this] { showContact(); };
  auto* contactRow = Gtk::make_managed<SettingClickBar>(contact);
  contact_ = &contactRow->button();
  contact_->set_name("about-contact");
  card->pack_start(*contactRow, false, false);

  SettingClickBar::Options version;
  version.title = LanguageService::tr("versionName");
  version.value = PackageInfo::version() + "(" + PackageInfo::buildNumber() + ")";
  version.shape = systemRow ? SettingShape::square : SettingShape::bottom;
  version.arrowSize = 0;
  version.trailingGap = 15 * scaleFactor;
  version.onTap = [this] { tapVersion(); };
  auto* versionRow = Gtk::make_managed<SettingClickBar>(version);
  version_ = &versionRow->button();
  version_->set_name("about-version");
  card->pack_start(*versionRow, false, false);

  if (systemRow) {
    SettingClickBar::Options system;
    system.title = LanguageService::tr("systemVersion");
    // An unknown version gives an empty value and not a missing row, since the version row above
    // is already shaped for a row below it.
    system.value = controller_->systemVersion().value_or("");
    system.shape = SettingShape::bottom;
    system.arrowSize = 0;
  system.trailingGap = 15 * scaleFactor;
    card->pack_start(*Gtk::make_managed<SettingClickBar>(system), false, false);
  }

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  footer->set_margin_bottom(scaledPx(20));
  // The agreement link is made for this language only; the privacy link below does not depend on
  // it.
  const bool chs = LanguageService::getInstance().getZQLanguageCode() == "chs";
  if (chs) {
    agreement_ = link(LanguageService::tr("userAgreement"), [] { jump2Agreement(); }, "about-agreement");
    footer->pack_start(*agreement_, false, false);
  } else {
    footer->pack_start(*Gtk::make_managed<Gtk::Label>(""), false, false);  // the agreement's empty line
  }
  privacy_ = link(LanguageService::tr("privatePolicy"), [] { jump2Privacy(); }, "about-privacy");
  footer->pack_start(*privacy_, false, false);
  auto* notice = Gtk::make_managed<Gtk::Label>(kMakerNotice);
  notice->get_style_context()->add_class("textNormalSmall_Weak12");
  notice->set_line_wrap(true);
  notice->set_justify(Gtk::JUSTIFY_CENTER);
  footer->pack_start(*notice, false, false);

  CommonScrollViewOptions scroll;
  scroll.children = {logo, card};
  scroll.padding = Insets::symmetric(15 * scaleFactor, 0);
  scroll.crossAxisAlignment = CrossAxisAlignment::stretch;
  scroll.footer = footer;
  pack_start(*Gtk::make_managed<CommonScrollView>(scroll), true, true);
  // New GTK 3 widgets start hidden, so each rebuild has to show what it added.
  show_all();
}

void AboutPage::showContact() {
  if (controller_ != nullptr) showCopyAlert(LanguageService::tr("contractUs"), controller_->contactEmail());
}

void AboutPage::tapVersion() {
  // The null test comes first, so a closed controller is not called. The tap is reported to the
  // controller each time, and the alert opens only when it answers true.
  if (controller_ != nullptr && controller_->tapVersion()) showPageCache();
}

void AboutPage::showPageCache() {
  if (controller_ == nullptr) return;
  const std::string json = controller_->pageCacheText();
  // The text is passed twice: the string is what "Copy" puts on the clipboard, the view is what
  // the alert shows.
  showCopyAlert(LanguageService::tr("cacheLog"), json, jsonView(json));
}

// Needs no page state, so the link works even after the controller has closed.
void AboutPage::jump2Agreement() { showLegal<UserAgreementPage>(); }

void AboutPage::jump2Privacy() { showLegal<PrivacyPolicyPage>(); }

}  // namespace moravin
