#include "modules/login/pages/login_page.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <pangomm/attrlist.h>

#include "components/button/flat_button.h"
#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/textfield/email_text_field.h"
#include "components/textfield/form_focus.h"
#include "components/textfield/pwd_text_field.h"
#include "framework/ui/back_key.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/login/pages/account_form_opener.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "res/theme/zq_text_styles.h"
#include "utils/logger.h"
#include "utils/platform/window_manager.h"

namespace moravin {
namespace {

constexpr double kCardWidth = 400;

// The page's vertical room, logical px before scaling. A window shorter than the roomy
// layout (960 x 540 on a 1920 x 1080 screen at a desktop scale of 2) gets the compact one,
// so that every control stays in sight instead of below the window's edge.
struct Spacing {
  int columnMargin;  // above the logo and below the sign-in methods
  int nameBelow;     // between the product name and the card
  int cardGap;       // between the card's rows
  int captionAbove;  // extra room above the "Third Login" caption
};
constexpr Spacing kRoomy{20, 30, 20, 20};
constexpr Spacing kCompact{8, 12, 12, 4};
// The column's height taken by the spacing, in scaled px. The card has five gaps between
// its six rows.
int spacedHeight(const Spacing& s) {
  return 2 * scaledPxTruncated(s.columnMargin) + scaledPxTruncated(s.nameBelow) + 5 * scaledPxTruncated(s.cardGap) +
         scaledPxTruncated(s.captionAbove);
}


void applyStyle(Gtk::Label& label, const TextStyle& style, std::optional<Color> color = std::nullopt) {
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(style.fontSize * scaleFactor * PANGO_SCALE));
  attrs.insert(size);
  auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(style.fontWeight));
  attrs.insert(weight);
  const Color c = color.value_or(style.color);
  auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(c.red() * 257),
                                                         static_cast<guint16>(c.green() * 257),
                                                         static_cast<guint16>(c.blue() * 257));
  attrs.insert(colour);
  label.set_attributes(attrs);
}

Gtk::Button* linkButton(const std::string& key, std::function<void()> onPress, const char* name) {
  auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(key));
  applyStyle(*label, ZQTextStyles::textNormalMid_Mid14());
  // Room between the two links and the divider, inside the focus ring.
  label->set_margin_start(scaledPxTruncated(8));
  label->set_margin_end(scaledPxTruncated(8));
  label->set_margin_top(scaledPxTruncated(4));
  label->set_margin_bottom(scaledPxTruncated(4));
  auto* button = Gtk::make_managed<FlatButton>(std::move(onPress));
  button->set_name(name);
  button->add(*label);
  return button;
}

Gtk::Button* iconButton(const char* imageKey, std::function<void()> onPress, const char* name) {
  auto* image = Gtk::make_managed<Gtk::Image>(
      ZQImageLoader::render(ZQImages::getImgPath(imageKey, ImageFormat::svg), scaledPxTruncated(45), scaledPxTruncated(45)));
  // The ring goes round the round picture.
  auto* button = Gtk::make_managed<FlatButton>(std::move(onPress), scaledPxTruncated(45) / 2.0);
  button->set_name(name);
  button->add(*image);
  WidgetPlaceLog::follow(*button, name);
  return button;
}

// A divider in the weak text colour of the caption beside it: the desktop theme's own
// separator colour vanishes on the dark page. The page is built again on a theme switch.
Gtk::Separator* divider(Gtk::Orientation orientation) {
  auto* line = Gtk::make_managed<Gtk::Separator>(orientation);
  line->set_name("login-divider");
  auto css = Gtk::CssProvider::create();
  try {
    css->load_from_data("separator { background-color: " + ZQColors::getColor("textWeak").toCss() + "; }");
    line->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  } catch (const Glib::Error& e) {
    Logger::warning("login", "divider style rejected: {}", e.what().raw());
  }
  return line;
}

Gtk::Widget* shortLine() {
  auto* line = divider(Gtk::ORIENTATION_HORIZONTAL);
  line->set_size_request(scaledPxTruncated(40), -1);
  line->set_valign(Gtk::ALIGN_CENTER);
  return line;
}

}  // namespace

LoginPage::LoginPage(std::function<void(bool)> openForm)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(LoginController::to()), openForm_(std::move(openForm)) {
  if (!openForm_) {
    openForm_ = [](bool regist) { regist ? AccountFormOpener::openRegist() : AccountFormOpener::openForgetPwd(); };
  }
  set_name("login-page");
  get_style_context()->add_class("page");
  pack_start(content_, true, true);
  if (const Navigator* nav = Navigator::root()) canGoBack_ = nav->parameters().count("back") != 0;
  if (canGoBack_) {
    backKey_ = BackKey::intercept([this] {
      if (!get_mapped()) return false;
      goBack();
      return true;
    });
  }
  lifetime_.add(controller_.signalUpdate().connect([this] { rebuild(); }));
  lifetime_.add(controller_.loginEnabled.signalChanged().connect([this](const bool&) { rebuildLoginButton(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  rebuild();
}

LoginPage::~LoginPage() = default;

void LoginPage::rebuild() {
  // The caret starts in a field on the first build, and again after one that took the
  // field it was in; not while a form card over the page holds the keyboard.
  Gtk::Widget* hadFocus = nullptr;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) hadFocus = window->get_focus();
  const bool startFocus = hadFocus == nullptr || hadFocus->is_ancestor(*this);
  // The button slot is ours and outlives every build: take it out before the old content
  // goes, or it would be destroyed with it.
  if (buttonSlot_.get_parent() != nullptr) buttonSlot_.get_parent()->remove(buttonSlot_);
  contentDisposer_.disposeChildren();
  wechat_ = google_ = nullptr;
  back_ = nullptr;

  // Title bar: the way back (when opened over the calendar), drag area and the window
  // buttons; close asks first.
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, scaledPxTruncated(30));
  if (canGoBack_) {
    back_ = Gtk::make_managed<ZQBackButton>([this] { goBack(); });
    back_->set_name("login-back");
    bar->pack_start(*back_, false, false);
  }
  bar->pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  bar->pack_end(*Gtk::make_managed<WindowButtons>([] { WindowManager::instance().close(); }), false, false);
  content_.pack_start(*bar, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column_ = column;
  auto* logo = Gtk::make_managed<Gtk::Image>(
      ZQImageLoader::render(ZQImages::getImgPath("appLogo", ImageFormat::svg), scaledPxTruncated(80), scaledPxTruncated(80)));
  column->pack_start(*logo, false, false);
  auto* name = Gtk::make_managed<Gtk::Label>(LanguageService::tr("appName"));
  applyStyle(*name, ZQTextStyles::textLeadBig22());
  name->set_margin_top(scaledPxTruncated(10));
  name_ = name;
  column->pack_start(*name, false, false);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  card_ = card;
  card->set_size_request(scaledPxTruncated(kCardWidth), -1);
  card->set_halign(Gtk::ALIGN_CENTER);
  EmailTextFieldOptions emailOptions;
  emailOptions.onChanged = [this] { controller_.checkInput(); };
  auto* email = Gtk::make_managed<EmailTextField>(controller_.emailInput, controller_.emailFocus, emailOptions);
  email->set_name("login-email");
  PwdTextFieldOptions pwdOptions;
  pwdOptions.onChanged = [this] { controller_.checkInput(); };
  auto* pwd = Gtk::make_managed<PwdTextField>(controller_.pwdInput, controller_.pwdFocus, pwdOptions);
  pwd->set_name("login-password");
  // Enter in the e-mail field goes on to the password; in the password field it presses
  // "Login" while that can be pressed.
  email->entry().signal_activate().connect([pwd] { pwd->entry().grab_focus(); });
  // Tab walks the two fields, past their clear and eye buttons.
  email->entry().signal_key_press_event().connect(
      [pwd](GdkEventKey* e) {
        if (e->keyval != GDK_KEY_Tab) return false;
        pwd->entry().grab_focus();
        return true;
      },
      false);
  pwd->entry().signal_key_press_event().connect(
      [email](GdkEventKey* e) {
        if (e->keyval != GDK_KEY_ISO_Left_Tab) return false;
        email->entry().grab_focus();
        return true;
      },
      false);
  pwd->entry().signal_activate().connect([this] {
    if (controller_.loginEnabled()) controller_.login();
  });
  card->pack_start(*email, false, false);
  card->pack_start(*pwd, false, false);
  card->pack_start(buttonSlot_, false, false);

  auto* links = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  links->set_homogeneous(true);
  auto* forget = linkButton("forgetPassword", [this] { if (openForm_) openForm_(false); }, "login-forget");
  forget->set_halign(Gtk::ALIGN_END);
  auto* regist = linkButton("registAccount", [this] { if (openForm_) openForm_(true); }, "login-regist");
  regist->set_halign(Gtk::ALIGN_START);
  auto* between = divider(Gtk::ORIENTATION_VERTICAL);
  between->set_size_request(-1, scaledPxTruncated(14));
  between->set_valign(Gtk::ALIGN_CENTER);
  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  left->pack_end(*forget, false, false);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  right->pack_start(*between, false, false);
  right->pack_start(*regist, false, false);
  links->pack_start(*left, true, true);
  links->pack_start(*right, true, true);
  card->pack_start(*links, false, false);

  auto* caption = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPxTruncated(10));
  caption->set_halign(Gtk::ALIGN_CENTER);
  caption_ = caption;
  auto* third = Gtk::make_managed<Gtk::Label>(LanguageService::tr("thirdLogin"));
  applyStyle(*third, ZQTextStyles::textNormalSmall_Weak12());
  caption->pack_start(*shortLine(), false, false);
  caption->pack_start(*third, false, false);
  caption->pack_start(*shortLine(), false, false);
  card->pack_start(*caption, false, false);
  auto* methods = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPxTruncated(20));
  methods->set_halign(Gtk::ALIGN_CENTER);
  if (controller_.isNeedWechatLogin()) {
    wechat_ = iconButton("iconWechat", [this] { controller_.startBrowserLogin(); }, "login-wechat");
    methods->pack_start(*wechat_, false, false);
    WidgetPlaceLog::follow(*wechat_, "login wechat");
  }
  if (controller_.isNeedGoogleLogin()) {
    google_ = iconButton("iconGoogle", [this] { controller_.startBrowserLogin(); }, "login-google");
    methods->pack_start(*google_, false, false);
    WidgetPlaceLog::follow(*google_, "login google");
  }
  card->pack_start(*methods, false, false);
  column->pack_start(*card, false, false);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  // The spacing follows the room the page gets, on a later turn: changing it while the
  // page is being laid out would lay it out again inside that layout.
  scroll->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    int minimum = 0, natural = 0;
    column_->get_preferred_height(minimum, natural);  // margins included
    const int roomy = natural - spacedHeight(compact_ ? kCompact : kRoomy) + spacedHeight(kRoomy);
    const bool compact = roomy > allocation.get_height();
    if (compact == compact_ || spacingIdle_.connected()) return;
    spacingIdle_ = lifetime_.idle([this, compact] { applySpacing(compact); });
  });
  applySpacing(compact_);
  content_.pack_start(*scroll, true, true);
  // Only the new widgets: the old ones wait hidden for their disposal.
  bar->show_all();
  scroll->show_all();
  content_.show();
  rebuildLoginButton();
  if (startFocus) FormFocus::start({&email->entry(), &pwd->entry()});
}

void LoginPage::applySpacing(bool compact) {
  compact_ = compact;
  const Spacing& s = compact ? kCompact : kRoomy;
  column_->set_margin_top(scaledPxTruncated(s.columnMargin));
  column_->set_margin_bottom(scaledPxTruncated(s.columnMargin));
  name_->set_margin_bottom(scaledPxTruncated(s.nameBelow));
  card_->set_spacing(scaledPxTruncated(s.cardGap));
  caption_->set_margin_top(scaledPxTruncated(s.captionAbove));
}

void LoginPage::goBack() {
  if (Navigator* nav = Navigator::of(*this)) nav->back();
}

void LoginPage::rebuildLoginButton() {
  buttonDisposer_.disposeChildren();
  GradientButtonOptions options;
  options.text = LanguageService::tr("login");
  options.height = scaledPxTruncated(40);
  if (controller_.loginEnabled()) options.onTap = [this] { controller_.login(); };
  auto* button = Gtk::make_managed<GradientButton>(options);
  button->set_name("login-button");
  loginButton_ = button;
  buttonSlot_.pack_start(*button, false, false);
  button->show_all();
  buttonSlot_.show();
}

}  // namespace moravin
