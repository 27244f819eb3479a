#include "modules/mine/pages/setting_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>
#include <map>

#include "components/button/zq_back_button.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "components/setting/setting_bar.h"
#include "framework/registry.h"
#include "framework/ui/focus_path.h"
#include "init/constants.h"
#include "modules/mine/bindings/account_setting_binding.h"
#include "modules/mine/bindings/calendar_setting_binding.h"
#include "modules/mine/bindings/cell_setting_binding.h"
#include "modules/mine/controllers/setting_controller.h"
#include "modules/mine/pages/account_setting_page.h"
#include "modules/mine/pages/about_page.h"
#include "modules/mine/pages/calendar_setting_page.h"
#include "modules/mine/pages/cell_setting_page.h"
#include "modules/mine/pages/multi_sync_page.h"
#include "modules/mine/pages/other_setting_page.h"
#include "modules/mine/pages/theme_page.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {


std::map<std::string, RouteDef>& externalRoutes() {
  static std::map<std::string, RouteDef> routes;
  return routes;
}

// The page area: clipped to its rounded corners (5 top left, 15 bottom right) and
// outlined in a faint black. Its ground is the control set's light grey page layer in
// light mode: on the white scaffold colour the white cards of the settings rows would not
// stand out at all. In dark mode the scaffold colour is darker than the cards already.
constexpr Color kLightPageLayer(0xFFF3F3F3u);

class PageArea final : public Gtk::Box {
 public:
  PageArea() { set_app_paintable(true); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double tl = 5 * scaleFactor;
    const double br = 15 * scaleFactor;
    auto outline = [&] {
      cr->begin_new_path();
      cr->move_to(tl, 0);
      cr->line_to(w, 0);
      cr->line_to(w, h - br);
      cr->arc(w - br, h - br, br, 0, M_PI / 2);
      cr->line_to(0, h);
      cr->line_to(0, tl);
      cr->arc(tl, tl, tl, M_PI, 3 * M_PI / 2);
      cr->close_path();
    };
    cr->save();
    outline();
    cr->clip();
    const bool dark = ThemeService::getInstance().isDarkMode();
    const Color bg = dark ? ZQColors::getColor("scaffoldBg") : kLightPageLayer;
    cr->set_source_rgba(bg.red() / 255.0, bg.green() / 255.0, bg.blue() / 255.0, 1);
    cr->paint();
    Gtk::Box::on_draw(cr);
    cr->restore();
    cr->set_source_rgba(0, 0, 0, (dark ? 25 : 15) / 255.0);
    cr->set_line_width(1);
    outline();
    cr->stroke();
    return true;
  }
};

}  // namespace

void SettingPage::setRoute(RouteDef route) {
  route.transition = RouteTransition::none;
  externalRoutes()[route.name] = std::move(route);
}

std::vector<RouteDef> SettingPage::routes() {
  std::vector<RouteDef> out;
  for (const auto& item : SettingController::kItems) {
    const std::string name = item.route;
    if (auto it = externalRoutes().find(name); it != externalRoutes().end()) {
      out.push_back(it->second);
      continue;
    }
    RouteDef def{name, nullptr, nullptr, RouteTransition::none};
    if (name == "/accountset") {
      def.page = [] { return Gtk::make_managed<AccountSettingPage>(); };
      def.binding = &AccountSettingBinding::dependencies;
    } else if (name == "/theme") {
      def.page = [] { return Gtk::make_managed<ThemePage>(); };
    } else if (name == "/calendarset") {
      def.page = [] { return Gtk::make_managed<CalendarSettingPage>(); };
      def.binding = &CalendarSettingBinding::dependencies;
    } else if (name == "/about") {
      def.page = [] { return Gtk::make_managed<AboutPage>(); };
    } else if (name == "/cellset") {
      def.page = [] { return Gtk::make_managed<CellSettingPage>(); };
      def.binding = &CellSettingBinding::dependencies;
    } else if (name == "/otherset") {
      def.page = [] { return Gtk::make_managed<OtherSettingPage>(); };
    } else if (name == "/multisync") {
      def.page = [] { return Gtk::make_managed<MultiSyncPage>(); };
    } else {
      def.page = [] { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); };
    }
    out.push_back(std::move(def));
  }
  return out;
}

SettingPage::SettingPage(std::optional<std::string> initialRoute) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("setting-page");
  SettingBar::ensureStyle();
  Registry::instance().remove<SettingController>();  // a dialog left open elsewhere never shares it
  controller_ = &Registry::instance().put(std::make_unique<SettingController>());
  controller_->setPageUri(initialRoute.value_or(SettingController::kDefaultRoute));

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, scaledPx(40));
  bar->pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  // A cross, not the back chevron: it closes the dialog, it does not go back a page.
  auto* close = Gtk::make_managed<ZQBackButton>([] { DialogUtil::closeTop(); });
  close->showCloseIcon();
  close->set_name("settings-close");
  close->set_margin_start(scaledPx(5));
  close->set_margin_end(scaledPx(5));
  close->set_valign(Gtk::ALIGN_CENTER);
  WidgetPlaceLog::follow(*close, "settings close");
  bar->pack_end(*close, false, false);
  pack_start(*bar, false, false);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  pane_.set_size_request(scaledPx(200), -1);
  body->pack_start(pane_, false, false);
  auto* area = Gtk::make_managed<PageArea>();
  navigator_ = Gtk::make_managed<Navigator>("2", routes());
  navigator_->set_hexpand(true);
  navigator_->set_vexpand(true);
  area->pack_start(*navigator_, true, true);
  body->pack_start(*area, true, true);
  pack_start(*body, true, true);
  navigator_->offAll(controller_->pageUri());
  buildPane();

  // On a later turn: the tapped item itself is rebuilt.
  lifetime_.add(controller_->signalUpdate().connect([this] { lifetime_.idle([this] { rebuildPane(); }); }));
  // A theme or language switch: the pane and the shown page are built again in place, and
  // the keyboard stays on the control it was on (the row just chosen), not on the first
  // one the new page offers: Enter would then choose that one.
  auto refresh = [this] {
    Gtk::Widget* page = navigator_->get_visible_child();
    const auto inPage = page ? FocusPath::of(*page) : std::nullopt;
    rebuildPane();
    navigator_->offAll(controller_->pageUri());
    if (Gtk::Widget* rebuilt = navigator_->get_visible_child(); inPage && rebuilt) FocusPath::restore(*rebuilt, *inPage);
  };
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect(refresh));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect(refresh));
  show_all();
}

SettingPage::~SettingPage() {
  lifetime_.clear();
  Registry::instance().remove<SettingController>();
}

void SettingPage::tapItem(std::size_t index) {
  if (!controller_->tap(index)) return;
  navigator_->offAll(controller_->pageUri());
}

Gtk::Widget* SettingPage::itemWidget(std::size_t index) { return index < items_.size() ? items_[index] : nullptr; }

void SettingPage::rebuildPane() {
  // An item chosen by Enter keeps the keyboard: its old button goes with this build.
  const auto inPane = FocusPath::of(pane_);
  buildPane();
  if (inPane) FocusPath::restore(pane_, *inPane);
}

void SettingPage::buildPane() {
  replacedItems_.disposeChildren();
  items_.clear();
  const std::size_t selected = controller_->selectedIndex();
  for (std::size_t i = 0; i < SettingController::kItems.size(); ++i) {
    const auto& item = SettingController::kItems[i];
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("setting-pane-item");
    button->get_style_context()->add_class("moravin-setting-button");  // flat, hover tint of the theme
    if (i == selected) button->get_style_context()->add_class("selected");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(10));
    row->set_size_request(-1, scaledPx(40));
    row->set_margin_start(scaledPx(8));
    const std::optional<Color> tint =
        i == selected ? std::optional<Color>(ZQColors::getColor("primary")) : ZQImageLoader::inkTint();
    row->pack_start(*ZQImageLoader::getImage(item.icon, tint, ImageFormat::png, scaledPx(18), scaledPx(18)), false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(item.titleKey));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->get_style_context()->add_class(i == selected ? "textNormalMid_Powerful14" : "textNormalMid_Mid14");
    row->pack_start(*label, true, true);
    button->add(*row);
    button->signal_clicked().connect([this, i] { tapItem(i); });
    WidgetPlaceLog::follow(*button, "settings item " + std::to_string(i));
    items_.push_back(button);
    pane_.pack_start(*button, false, false);
  }
  pane_.show_all();
}

}  // namespace moravin
