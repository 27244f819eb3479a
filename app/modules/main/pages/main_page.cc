#include "modules/main/pages/main_page.h"

#include <atkmm/object.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "components/button/flat_button.h"
#include "components/common/circle_image.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "framework/registry.h"
#include "framework/ui/named_widget.h"
#include "init/constants.h"
#include "modules/main/controllers/main_controller.h"
#include "modules/main/pages/shell_images.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "net/service_hosts.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "services/auth/auth_service.h"
#include "utils/date_util/day_clock.h"
#include "utils/launch_url.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

MainPage::TabFactory& tabFactory() {
  static MainPage::TabFactory f;
  return f;
}

std::function<void()>& closeConfirmer() {
  static std::function<void()> f;
  return f;
}


struct TabDef {
  const char* image;
  const char* imageAct;
  const char* nameKey;  // what a screen reader says
};
constexpr TabDef kTabs[MainController::kTabCount] = {{"tabHome", "tabHomeAct", "home"},
                                                     {"tabNote", "tabNoteAct", "note"},
                                                     {"tabReminder", "tabReminderAct", "notify"},
                                                     {"tabCountDown", "tabCountDownAct", "countdown"}};

// A picture-only button has no text a screen reader could say.
void nameForReaders(Gtk::Widget& button, const std::string& name) {
  if (auto accessible = button.get_accessible()) accessible->set_name(name);
}

// The avatar sits in the header's drag area, which moves the window on a drag and opens
// the account settings on a tap: the button leaves the pointer's presses to it and takes
// only the keyboard (Enter and Space open the same settings).
void passPointerToParent(Gtk::Widget& button) {
  // Motion too: a drag's moves go to the window that took the press.
  button.add_events(Gdk::POINTER_MOTION_MASK);
  // Stopped before the button's own handler (its click gesture) sees the event; unhandled,
  // the event goes on to the parent.
  auto pass = [&button](const char* signal) {
    return [&button, signal](GdkEventButton*) {
      g_signal_stop_emission_by_name(button.gobj(), signal);
      return false;
    };
  };
  button.signal_button_press_event().connect(pass("button-press-event"), false);
  button.signal_button_release_event().connect(pass("button-release-event"), false);
}

// The phone-app download page of the download site. Without a site that can be reached,
// or a browser that takes the page, the button says the download is not available here
// rather than showing an address that leads nowhere.
void openPhoneDownload() {
  const auto unavailable = [](const std::string&) {
    ToastUtil::waring(LanguageService::tr("phoneDownloadUnavailable"));
  };
  if (!ServiceHosts::hasDownloadSite()) {
    unavailable({});
    return;
  }
  launchURL(std::string("https://") + ServiceHosts::kDownloadSite + "/phonedownload?os=linux", unavailable);
}

// The settings dialog, 600 s wide over a dimmed window, opened at `initialRoute` (its
// own default is "/accountset").
MainPage::SettingsOpener& settingsOpener() {
  static MainPage::SettingsOpener opener;
  return opener;
}

}  // namespace

void MainPage::openSettings(const std::optional<std::string>& initialRoute) {
  Gtk::Widget* content = settingsOpener() ? settingsOpener()(initialRoute.value_or("/accountset")) : nullptr;
  if (!content) content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  DialogCommonOptions o;
  o.width = 600 * scaleFactor;
  // Until the settings screens exist the empty card closes with a tap outside it.
  o.barrierDismissible = !settingsOpener();
  // No click outside closes the settings: Escape takes the way of its close button.
  o.backCloses = true;
  DialogUtil::showCommonDialog(Rgba::fromArgb(DialogUtil::kBarrierArgb), content, o);
}

void MainPage::setSettingsOpener(SettingsOpener opener) { settingsOpener() = std::move(opener); }

void MainPage::setTabFactory(TabFactory factory) { tabFactory() = std::move(factory); }

void MainPage::setCloseConfirmer(std::function<void()> confirmer) { closeConfirmer() = std::move(confirmer); }

MainPage::MainPage() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), sideBar_(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("page");
  get_style_context()->add_class("main-page");
  controller_ = Registry::instance().find<MainController>();
  sideBar_.get_style_context()->add_class("side-bar");
  sideBar_.set_size_request(scaledPxTruncated(60), -1);
  pack_start(sideBar_, false, false);
  pages_.set_hexpand(true);
  pages_.set_vexpand(true);
  pages_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  static_assert(kTabPages == MainController::kTabCount);
  for (int i = 0; i < kTabPages; ++i) {
    tabHolders_[i] = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pages_.add(*tabHolders_[i], "tab" + std::to_string(i));
  }
  pack_start(pages_, true, true);
  if (controller_) {
    controller_->setMainContext(this);
    lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
    // The route's scope removes the controller before this page is destroyed.
    lifetime_.add(controller_->signalClosed().connect([this] { controller_ = nullptr; }));
  }
  // The account's picture: a new address (another account, a newer picture) redraws the
  // side bar; other account changes leave it as it is.
  if (AuthService* auth = AuthService::maybe()) {
    lifetime_.add(auth->signalUpdate().connect([this] {
      if (AccountSettingController::currentAvatarUrl() != avatarUrl_) rebuildSideBar();
    }));
  }
  // The buttons' names for screen readers follow the interface's language.
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuildSideBar(); }));
  WindowManager::instance().addListener(this);
  show_all();
  // After show_all: a stack ignores a child that is not shown yet, and would stay on the
  // first tab page that showed itself while being built.
  rebuild();
}

MainPage::~MainPage() {
  WindowManager::instance().removeListener(this);
  if (controller_ && controller_->mainContext() == this) controller_->setMainContext(nullptr);
}

void MainPage::on_map() {
  Gtk::Box::on_map();
  if (mappedOnce_) return;
  mappedOnce_ = true;
  lifetime_.idle([] {
    Constants::initializeConstants();
    if (MainController::hooks().getCloudConfig) MainController::hooks().getCloudConfig();
    if (MainController::hooks().openWs) MainController::hooks().openWs();
  });
}

void MainPage::rebuild() {
  rebuildSideBar();
  const int index = controller_ ? controller_->pageIndex() : 0;
  ensureTab(index);
  pages_.set_visible_child("tab" + std::to_string(index));
}

void MainPage::ensureTab(int index) {
  if (index < 0 || index >= kTabPages || tabBuilt_[index]) return;
  tabBuilt_[index] = true;
  Gtk::Widget* page = tabFactory() ? tabFactory()(index) : nullptr;
  if (!page) {
    // An empty tab still carries its title bar, so the window can be handled.
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* drag = Gtk::make_managed<DragToMoveArea>();
    bar->pack_start(*drag, true, true);
    const Brightness brightness = ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light;
    bar->pack_end(*Gtk::make_managed<WindowButtons>(brightness, [this] { confirmClose(); }), false, false);
    bar->set_size_request(-1, scaledPxTruncated(56));
    empty->pack_start(*bar, false, false);
    page = empty;
  }
  tabHolders_[index]->pack_start(*page, true, true);
  // As the whole page was shown when the tabs were all made at once.
  page->show_all();
}

Gtk::Widget* MainPage::tabButton(int index, const char* image, const char* imageAct) {
  const bool selected = controller_ && controller_->pageIndex() == index;
  // A tap on the selected tab does nothing; another one rebuilds through update().
  auto* button = Gtk::make_managed<FlatButton>(
      [this, index] {
        if (controller_ && controller_->pageIndex() != index) controller_->setPageIndex(index);
      },
      // Rounded as the selected tab's card; the buttons fill the bar's width from the
      // window's left edge, where a ring drawn outside them would be cut off.
      scaledPxTruncated(10), FocusRingStyle::Place::inside);
  button->set_size_request(scaledPxTruncated(60), scaledPxTruncated(50));
  button->set_name(sideBarItemName(SideBarItem::tab, index));
  button->get_style_context()->add_class(selected ? "tab-selected" : "tab");
  auto* holder = Gtk::make_managed<Gtk::Box>();
  holder->set_halign(Gtk::ALIGN_CENTER);
  holder->set_valign(Gtk::ALIGN_CENTER);
  holder->get_style_context()->add_class(selected ? "tab-card" : "tab-plain");
  const bool dark = ThemeService::getInstance().isDarkMode();
  holder->add(*ShellImages::image(selected ? imageAct : image, scaledPxTruncated(35), sideBarTint(selected, dark)));
  button->add(*holder);
  nameForReaders(*button, LanguageService::tr(kTabs[index].nameKey));
  return button;
}

std::string MainPage::sideBarItemName(SideBarItem item, int tab) {
  switch (item) {
    case SideBarItem::avatar:
      return "side-bar-avatar-button";
    case SideBarItem::tab:
      return "side-bar-tab-" + std::to_string(tab);
    case SideBarItem::phone:
      return "side-bar-phone";
    case SideBarItem::settings:
      return "side-bar-settings";
  }
  return {};
}

void MainPage::rebuildSideBar() {
  // A rebuild from a key on one of the side bar's buttons (Enter on a tab) leaves the
  // keyboard on the same button of the new side bar, not nowhere.
  std::string focusedName;
  if (auto* window = dynamic_cast<Gtk::Window*>(sideBar_.get_toplevel())) {
    Gtk::Widget* focus = window->get_focus();
    if (focus && focus->is_ancestor(sideBar_)) focusedName = focus->get_name();
  }
  sideBarDisposer_.disposeChildren();
  // Header: the avatar inside a drag area; a tap opens the account settings.
  auto* header = Gtk::make_managed<DragToMoveArea>();
  avatarUrl_ = AccountSettingController::currentAvatarUrl();
  CircleImageOptions picture;
  picture.url = avatarUrl_;
  picture.radius = scaledPxTruncated(20);
  picture.errorImageKey = "defaultHeader";
  picture.headers = {{"cookie", AccountSettingController::currentCookie()}};
  auto* image = Gtk::make_managed<CircleImage>(std::move(picture));
  image->set_name("side-bar-avatar");
  // The circle with its border: the event box draws the ".avatar" ring.
  auto* avatar = Gtk::make_managed<Gtk::EventBox>();
  avatar->add(*image);
  avatar->get_style_context()->add_class("avatar");
  // The ring of the keyboard's focus goes round the circle and its border.
  auto* avatarButton = Gtk::make_managed<FlatButton>([] { openSettings("/accountset"); },
                                                     scaledPxTruncated(20) + std::max(1.0, scaleFactor));
  avatarButton->set_name(sideBarItemName(SideBarItem::avatar));
  avatarButton->add(*avatar);
  avatarButton->set_margin_top(scaledPxTruncated(30));
  avatarButton->set_margin_bottom(scaledPxTruncated(5));
  avatarButton->set_halign(Gtk::ALIGN_CENTER);
  nameForReaders(*avatarButton, LanguageService::tr("accountSetting"));
  passPointerToParent(*avatarButton);
  header->add(*avatarButton);
  WidgetPlaceLog::follow(*avatar, "side bar avatar");
  header->onTap = [] { openSettings("/accountset"); };
  sideBar_.pack_start(*header, false, false);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, scaledPxTruncated(5));
  sideBar_.pack_start(*gap, false, false);
  for (int i = 0; i < MainController::kTabCount; ++i) {
    sideBar_.pack_start(*tabButton(i, kTabs[i].image, kTabs[i].imageAct), false, false);
  }
  auto* space = Gtk::make_managed<Gtk::Box>();
  sideBar_.pack_start(*space, true, true);
  const char* buttonTint = sideBarTint(false, ThemeService::getInstance().isDarkMode());
  auto button = [buttonTint](const char* image, SideBarItem item, const char* nameKey, std::function<void()> action) {
    // The picture is 25 wide: the ring goes round it with slightly rounded corners.
    auto* b = Gtk::make_managed<FlatButton>(std::move(action), scaledPxTruncated(4));
    b->set_name(sideBarItemName(item));
    b->add(*ShellImages::image(image, scaledPxTruncated(25), buttonTint));
    b->set_margin_top(scaledPxTruncated(15));
    b->set_margin_bottom(scaledPxTruncated(15));
    b->set_halign(Gtk::ALIGN_CENTER);
    nameForReaders(*b, LanguageService::tr(nameKey));
    return b;
  };
  sideBar_.pack_start(*button("tabPhone", SideBarItem::phone, "phoneApp",
                              [] { openPhoneDownload(); }),
                      false, false);
  sideBar_.pack_start(*button("tabSetting", SideBarItem::settings, "setting", [] { openSettings(std::nullopt); }),
                      false, false);
  auto* bottom = Gtk::make_managed<Gtk::Box>();
  bottom->set_size_request(-1, scaledPxTruncated(15));
  sideBar_.pack_start(*bottom, false, false);
  sideBar_.show_all();
  if (!focusedName.empty()) {
    for (Gtk::Widget* child : sideBar_.get_children()) {
      if (!child->get_visible()) continue;  // the old bar, hidden until it is freed
      if (Gtk::Widget* again = findNamed(*child, focusedName)) {
        again->grab_focus();
        break;
      }
    }
  }
}

void MainPage::confirmClose() {
  if (closeConfirmer()) closeConfirmer()();
}

const char* MainPage::sideBarTint(bool selected, bool dark) {
  if (selected) return "primary";
  // The grey icon colour: in light mode it is the weak text's grey, but the weak text's
  // dark grey is meant for captions on the near-black page and all but vanishes on the
  // bar's lighter band; the icon colour keeps a light grey there.
  return dark ? "iconBorderGray" : nullptr;
}

void MainPage::onWindowEvent(const std::string& eventName) {
  // The close request itself is answered by the root, on every route.
  if (eventName == "focus" || eventName == "restore") {
    onResumed();
  }
}

void MainPage::onResumed() {
  if (MainController::hooks().openWs) MainController::hooks().openWs();
  // A day the clock has not told yet (its next look may be a minute away) is told now,
  // through the same refresh.
  if (DayClock* day = DayClock::maybe()) day->check();
}

}  // namespace moravin
