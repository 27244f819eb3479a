#include "modules/home/pages/home_page.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "components/button/border_text_button.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/zq_date_picker.h"
#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "framework/ui/named_widget.h"
#include "framework/ui/navigator.h"
#include "modules/home/views/home_icon_style.h"
#include "services/auth/auth_service.h"
#include "init/constants.h"
#include "modules/home/controllers/calendar_grid_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/home/views/calendar_grid_page.h"
#include "modules/home/views/calendar_list_page.h"
#include "modules/home/views/cloud_sync_button.h"
#include "modules/home/views/home_menu.h"
#include "modules/login/pages/login_page.h"
#include "modules/main/pages/main_page.h"
#include "modules/mine/pages/account_dialogs.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

namespace {

using namespace std::chrono;


// Removing a managed child does not delete it in gtkmm 3: delete it (which unparents it).
void clear(Gtk::Box& box) {
  for (Gtk::Widget* child : box.get_children()) delete child;
}

HomePage::DialogContent& searchPage() {
  static HomePage::DialogContent content;
  return content;
}

// Opens `content` (or an empty card closed by a tap outside) as a common dialog.
void openCard(const HomePage::DialogContent& content, unsigned barrierArgb, DialogCommonOptions options) {
  Gtk::Widget* child = content ? content() : nullptr;
  if (child == nullptr) {
    child = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    options.barrierDismissible = true;
  }
  DialogUtil::showCommonDialog(Rgba::fromArgb(barrierArgb), child, options);
}

void applyStyle(Gtk::Label& label, const TextStyle& style) {
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(style.fontSize * scaleFactor * PANGO_SCALE));
  attrs.insert(size);
  auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(style.fontWeight));
  attrs.insert(weight);
  const Color c = style.color;
  auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(c.red() * 257),
                                                         static_cast<guint16>(c.green() * 257),
                                                         static_cast<guint16>(c.blue() * 257));
  attrs.insert(colour);
  label.set_attributes(attrs);
}

// An icon button of the title row: centred in a 48 x 48 box, 30 x 30 at least, no padding.
Gtk::Widget* iconButton(const char* image, int width, std::function<void()> onPress, const char* name) {
  HomeIconStyle::ensureInstalled();
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_name(name);
  button->get_style_context()->add_class("home-icon-button");
  button->set_size_request(scaledPx(30), scaledPx(30));
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_valign(Gtk::ALIGN_CENTER);
  button->set_focus_on_click(false);
  button->set_image(*ZQImageLoader::getImage(image, ZQColors::getColor("titleText"), ImageFormat::png, scaledPx(width),
                                             scaledPx(width)));
  button->signal_clicked().connect(std::move(onPress));
  WidgetPlaceLog::follow(*button, name);
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_size_request(scaledPx(48), scaledPx(48));
  box->set_center_widget(*button);
  return box;
}

constexpr unsigned kSearchBarrier = 0x20000000;

}  // namespace

void HomePage::setSearchPage(DialogContent content) { searchPage() = std::move(content); }

void HomePage::registerHomeTab() {
  MainPage::setTabFactory([](int index) -> Gtk::Widget* {
    if (index != 0) return nullptr;
    return Gtk::make_managed<HomePage>();
  });
}

HomePage::HomePage()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      caption_(Gtk::ORIENTATION_HORIZONTAL),
      title_(Gtk::ORIENTATION_HORIZONTAL) {
  // A new page starts on today's page, as its new grid does: a controller left from an
  // earlier page (the main window built again after a sign-in) would keep that page's
  // offset, and the title would show another month than the grid.
  Registry::instance().remove<HomeController>();
  controller_ = &Registry::instance().put(std::make_unique<HomeController>());
  get_style_context()->add_class("home-page");
  background_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  caption_.set_size_request(-1, scaledPx(30));
  pack_start(caption_, false, false);
  title_.set_size_request(-1, scaledPx(48));
  pack_start(title_, false, false);

  grid_ = Gtk::make_managed<CalendarGridPage>([this](int offset) {
    if (controller_ != nullptr) controller_->onPageChanged(offset);
  });
  list_ = Gtk::make_managed<CalendarListPage>();
  pager_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pager_.add(*grid_, "grid");
  pager_.add(*list_, "list");
  pager_.set_hexpand(true);
  pager_.set_vexpand(true);
  pack_start(pager_, true, true);

  lifetime_.add(controller_->signalUpdate().connect([this] { scheduleRebuild(); }));
  // The next page's controller replaced this one while this page waits to be destroyed.
  lifetime_.add(controller_->signalClosed().connect([this] {
    lifetime_.clear();
    controller_ = nullptr;
  }));
  lifetime_.add(controller_->isGrid.signalChanged().connect([this](const bool&) { scheduleTitle(); }));
  lifetime_.add(controller_->pageOffset.signalChanged().connect([this](const int&) { scheduleTitle(); }));
  lifetime_.add(controller_->signalPagerPage().connect([this](int page) {
    pager_.set_visible_child(page == HomeController::kGridPage ? "grid" : "list");
  }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { scheduleRebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { scheduleRebuild(); }));
  show_all_children();
  pager_.set_visible_child(controller_->pagerPage() == HomeController::kGridPage ? "grid" : "list");
  rebuild();
}

HomePage::~HomePage() { keys_.disconnect(); }

void HomePage::on_map() {
  Gtk::Box::on_map();
  keys_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    keys_ = window->signal_key_press_event().connect(
        [this](GdkEventKey* event) { return get_mapped() && onKey(event->keyval); }, false);
  }
}

void HomePage::on_unmap() {
  keys_.disconnect();
  Gtk::Box::on_unmap();
}

void HomePage::scheduleRebuild() {
  // On a later turn: a button of the row may be the one whose press asked for it.
  if (rebuildIdle_.connected()) return;
  rebuildIdle_ = lifetime_.idle([this] { rebuild(); });
}

void HomePage::scheduleTitle() {
  // At once, not on a later turn: the grid's new page is drawn in the coming frame, and
  // its title must be drawn with it. The old row is only taken out now (see retireTitle),
  // so a title button whose press moved the page is not destroyed in its own handler.
  if (rebuildIdle_.connected()) return;
  rebuildTitle();
}

void HomePage::rebuild() {
  if (controller_ == nullptr) return;
  // The caption's buttons follow the theme: built again with the rest.
  clear(caption_);
  caption_.pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  const Brightness brightness = ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light;
  caption_.pack_end(*Gtk::make_managed<WindowButtons>(brightness, [this] { closeWindow(); }), false, false);
  caption_.show_all();
  applyBackground();
  rebuildTitle();
}

void HomePage::applyBackground() {
  // Transparent unless a solid theme colour is chosen.
  std::string css = ".home-page { background-color: transparent; }";
  if (SharedPref::getThemeColorSolid()) {
    const Color primary = ZQColors::getColor("primary");
    css = fmt::format(".home-page {{ background-color: rgba({}, {}, {}, {:.3f}); }}", primary.red(),
                      primary.green(), primary.blue(), SharedPref::getThemeColorOpacity() * 0.3);
  }
  background_->load_from_data(css);
}

void HomePage::rebuildTitle() {
  if (controller_ == nullptr) return;
  // The keyboard stays on the control it was on (the menu whose entry switched the view,
  // the order button just pressed): the row's controls are named, and found again by name.
  // A control the new row no longer has (the today button, pressed) hands the keyboard to
  // the next one that followed it.
  std::vector<Glib::ustring> focused;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window != nullptr && window->get_focus() != nullptr) {
    Gtk::Widget* focus = window->get_focus();
    if (focus->is_ancestor(title_) && focus->get_name().substr(0, 5) == "home-") {
      std::vector<Gtk::Widget*> row;
      collectNamed(title_, "home-", row);
      auto at = std::find(row.begin(), row.end(), focus);
      for (; at != row.end(); ++at) focused.push_back((*at)->get_name());
    }
  }
  retireTitle();
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  drag->add(*row);
  title_.pack_start(*drag, true, true);

  row->pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, scaledPx(10) / 2);
  if (controller_->isGrid()) {
    // The page's month; a picked date moves the pager to its page.
    const year_month_day shown = controller_->titleDate();
    auto* picker = Gtk::make_managed<ZQDatePicker>(
        DateTime::local(static_cast<int>(shown.year()), static_cast<unsigned>(shown.month()),
                        static_cast<unsigned>(shown.day())),
        [this](const DateTime& picked) {
          if (controller_ != nullptr) controller_->jump2Page(local_days{picked.ymd()});
        },
        /*showDay=*/false);
    picker->set_name("home-title");
    picker->button().set_name("home-title-button");  // where the keyboard lands on it
    picker->set_valign(Gtk::ALIGN_CENTER);
    WidgetPlaceLog::follow(*picker, "home-title");
    g_debug("home title %s", picker->buttonText().c_str());
    row->pack_start(*picker, false, false);
  } else {
    const AppLocale locale = LanguageService::getInstance().getLocale();
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_name("home-title");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_single_line_mode(true);
    title->set_text(DateFormatter::formatSkeleton("yMMMd", locale, year_month_day{floor<days>(RecordClock::now())}));
    WidgetPlaceLog::follow(*title, "home-title");
    g_debug("home title %s", title->get_text().c_str());
    applyStyle(*title, ZQTextStyles::textLeadNormal_Powerful18());
    row->pack_start(*title, false, false);
  }
  row->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);

  if (controller_->homeSubAccount) {
    BorderTextButtonOptions o;
    o.borderColor = ZQColors::getColor("primary");
    o.text = controller_->homeSubAccount->name;
    o.textStyle = ZQTextStyles::textMain14();
    o.textStyle.height = 1.2;
    o.height = 24;
    o.radius = 5;
    o.padding = Insets::symmetric(5, 0);
    o.minWidth = 40;
    o.minHeight = 24;
    o.maxWidth = 70;
    o.maxHeight = 24;
    o.onTap = [this] { onSubAccount(); };
    auto* sub = Gtk::make_managed<BorderTextButton>(std::move(o));
    sub->set_name("home-sub-account");
    sub->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*sub, false, false);
  }
  if (!controller_->isGrid()) {
    const bool down = SharedPref::box().get<bool>("calendar_list_sort_down").value_or(true);
    const auto toggleSort = [this] {
      if (controller_ != nullptr) controller_->toggleListSort();
    };
    row->pack_start(*iconButton(down ? "iconvSortDown" : "iconvSortUp", 26, toggleSort, "home-sort"), false, false);
  }
  if (controller_->showTodayButton()) {
    row->pack_start(*iconButton("iconvHome", 24, [this] { today(); }, "home-today"), false, false);
  }
  if (controller_->isGrid()) {
    row->pack_start(*iconButton("iconvArrowBack", 24, [this] { previousPage(); }, "home-previous"), false, false);
    row->pack_start(*iconButton("iconvArrowForward", 24, [this] { nextPage(); }, "home-next"), false, false);
  }
  row->pack_start(*Gtk::make_managed<CloudSyncButton>([this] { onCloudPress(); }), false, false);
  auto* menuBox = Gtk::make_managed<Gtk::Box>();
  menuBox->set_size_request(scaledPx(48), scaledPx(48));
  menuBox->set_center_widget(*Gtk::make_managed<HomeMenu>([this] { onSearch(); }, [this] { onSubAccount(); },
                                                          [this] { onCalendarSetting(); }, lifetime_));
  row->pack_start(*menuBox, false, false);
  row->pack_start(*Gtk::make_managed<Gtk::Box>(), false, false, scaledPx(10) / 2);
  title_.show_all();
  for (const Glib::ustring& name : focused) {
    if (Gtk::Widget* again = findNamed(*drag, name); again != nullptr && again->get_can_focus()) {
      again->grab_focus();
      break;
    }
  }
}

void HomePage::retireTitle() {
  for (Gtk::Widget* child : title_.get_children()) {
    title_.remove(*child);  // gtkmm keeps a managed widget taken out alive: deleted below
    retiredTitles_.emplace_back(child);
  }
  if (!retiredIdle_.connected()) retiredIdle_ = lifetime_.idle([this] { retiredTitles_.clear(); });
}

void HomePage::previousPage() {
  if (controller_ == nullptr) return;
  grid_->finishAnimation();  // from the page a running slide goes to
  if (auto* grid = CalendarGridController::maybe()) grid->jump2PageByOffset(controller_->pageOffset() - 1);
}

void HomePage::nextPage() {
  if (controller_ == nullptr) return;
  grid_->finishAnimation();
  if (auto* grid = CalendarGridController::maybe()) grid->jump2PageByOffset(controller_->pageOffset() + 1);
}

void HomePage::today() {
  if (controller_ == nullptr) return;
  grid_->resetFocusDay();
  controller_->jump2Page(RecordClock::now());
}

bool HomePage::keysBlocked() const {
  if (const DialogHost* host = DialogHost::root(); host != nullptr && host->count() > 0) return true;
  const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  return dynamic_cast<const Gtk::Entry*>(focus) != nullptr || dynamic_cast<const Gtk::TextView*>(focus) != nullptr;
}

bool HomePage::onKey(guint keyval) {
  if (controller_ == nullptr || keysBlocked()) return false;
  switch (keyval) {
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      today();
      return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      controller_->isGrid() ? previousPage() : listPage().scrollPages(-1);
      return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      controller_->isGrid() ? nextPage() : listPage().scrollPages(1);
      return true;
    default:
      return false;
  }
}

void HomePage::onSearch() {
  DialogCommonOptions options;
  options.height = 600 * scaleFactor;
  options.backCloses = true;  // as its close button; a click outside leaves it open
  openCard(searchPage(), kSearchBarrier, options);
}

void HomePage::onSubAccount() { AccountDialogs::openSubAccount(); }

void HomePage::onCloudPress() {
  const AuthService* auth = AuthService::maybe();
  if (auth != nullptr && auth->currentAccount() && !auth->currentAccount()->cookie.empty()) {
    if (const auto& needSync = CloudSyncButton::hooks().needSync) needSync(CloudSyncState::kDataEventNote, true);
    return;
  }
  // Over the calendar, not instead of it: the sign-in page's back control and Escape
  // return here.
  if (Navigator* root = Navigator::root()) root->push(std::string(LoginPage::kBackRoute));
}

void HomePage::onCalendarSetting() { MainPage::openSettings("/calendarset"); }

void HomePage::closeWindow() {
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* main = dynamic_cast<MainPage*>(w)) {
      main->confirmClose();
      return;
    }
  }
}

}  // namespace moravin
