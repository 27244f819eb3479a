/*
 * Shows a button that opens a popup of four entries and runs the chosen one after a short delay.
 * open() takes a snapshot of the entries, measures the width bounds, builds one row per entry and
 * keeps the popup's id in popup_, which is non-zero exactly while the menu counts as open. A tap
 * on a row and choose() both end in act(), which queues the action on the Lifetime passed in
 * rather than on the button. The popup's callbacks can outlive the button, so they check alive_
 * before touching it.
 */
#include "modules/home/views/home_menu.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

#include <algorithm>

#include "components/common/widget_place_log.h"
#include "components/dialog/dialog_util.h"
#include "components/menu/popup_menu.h"
#include "init/constants.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/home/views/home_icon_style.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "utils/device_util/device_util.h"

namespace moravin {

namespace {


constexpr unsigned kActionDelayMs = 100;
constexpr unsigned kSwitchDelayMs = 1;
constexpr double kItemHeight = 48;
constexpr double kImageWidth = 22;
constexpr double kImageGap = 10;
constexpr double kItemPadding = 16;  // on each side of an entry's row

// A label of an entry: textImportantNormal_Powerful16 at line height 1.2.
void styleEntryLabel(Gtk::Label& label) {
  const TextStyle style = ZQTextStyles::textImportantNormal_Powerful16();
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(style.fontSize * scaleFactor * PANGO_SCALE));
  attrs.insert(size);
  auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(style.fontWeight));
  attrs.insert(weight);
  // Pango wants 16-bit channels: times 257 stretches 0..255 over the full range, so 255 becomes
  // 65535 and 128 becomes 32896.
  auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(style.color.red() * 257),
                                                         static_cast<guint16>(style.color.green() * 257),
                                                         static_cast<guint16>(style.color.blue() * 257));
  attrs.insert(colour);
  label.set_attributes(attrs);
  label.set_xalign(0);
}

// The natural width of a widget that is not placed yet.
double naturalWidth(Gtk::Widget& widget) {
  // GTK reports a width of 0 for a hidden widget, so it has to be shown before it is measured.
  widget.show_all();
  int minimum = 0;
  int natural = 0;
  widget.get_preferred_width(minimum, natural);
  return natural;
}

// Counts code points, not bytes, so an accented or Chinese character stored as one code point
// counts as one.
std::size_t characters(const std::string& text) { return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)); }

}  // namespace

HomeMenu::HomeMenu(std::function<void()> onSearch, std::function<void()> onSubAccount,
                   std::function<void()> onSettings, Lifetime& actions)
    : onSearch_(std::move(onSearch)),
      onSubAccount_(std::move(onSubAccount)),
      onSettings_(std::move(onSettings)),
      actions_(actions) {
  set_name("home-menu");
  HomeIconStyle::ensureInstalled();
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  get_style_context()->add_class("home-icon-button");
  set_size_request(scaledPx(30), scaledPx(30));
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_image(*ZQImageLoader::getImage("iconvList", ZQColors::getColor("titleText"), ImageFormat::png, scaledPx(24), scaledPx(24)));
  signal_clicked().connect([this] { open(); });
  WidgetPlaceLog::follow(*this, "home menu");
}

HomeMenu::~HomeMenu() {
  // Otherwise the popup would stay on screen after its button is gone. alive_ still exists at this
  // point, so a close callback that runs during this call may still reset popup_.
  if (popup_ != 0) DialogUtil::close(popup_);
}

const std::vector<std::string>& HomeMenu::widthKeys() {
  static const std::vector<std::string> keys = {"listMode",        "search",      "subAccountTitle",
                                                "calendarSetting", "cellSetting", "syncSysCalendar"};
  return keys;
}

// The third entry names the mode to switch to, not the current one: in the grid it offers
// "listMode", in the list "gridMode". Without a controller the grid is assumed.
std::vector<HomeMenu::Entry> HomeMenu::entries() const {
  const HomeController* home = HomeController::maybe();
  const bool grid = home == nullptr || home->isGrid();
  return {
      {"iconvSearch", "search", kActionDelayMs, onSearch_},
      {"iconvSubAccount", "subAccountTitle", kActionDelayMs, onSubAccount_},
      {grid ? "iconvList2" : "iconvCalendar", grid ? "listMode" : "gridMode", kSwitchDelayMs,
       [] {
         // Looked up again when the action runs, since the controller may have gone during the
         // delay.
         if (auto* h = HomeController::maybe()) h->switchViewMode();
       }},
      {"iconvMenuSetting", "calendarSetting", kActionDelayMs, onSettings_},
  };
}

// Compares characters, not drawn widths, and returns an empty string for an empty list.
std::string HomeMenu::longestLabel(const std::vector<std::string>& labels) {
  std::string longest;
  for (const std::string& label : labels) {
    if (characters(label) > characters(longest)) longest = label;
  }
  return longest;
}

// longestLabelWidth must not be negative, because std::clamp needs ordered bounds. With a minimum
// of 75 and a longest label of 120, a content width of 60 gives 75, 150 stays 150, and 300 gives
// 195.
double HomeMenu::menuWidth(double minWidth, double longestLabelWidth, double contentWidth) {
  return std::clamp(contentWidth, minWidth, minWidth + longestLabelWidth);
}

bool HomeMenu::open() {
  // A second click while the popup is open must not open another, as popup_ can hold only one id.
  if (popup_ != 0) return false;
  // For a button not placed in a window, get_toplevel returns something other than a window, the
  // cast gives null and nothing opens.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window == nullptr) return false;
  // The rows refer to entries by index, so this copy keeps index and action together even if the
  // view mode changes while the popup is open.
  shown_ = entries();
  LanguageService& language = LanguageService::getInstance();
  std::vector<std::string> labels;
  for (const std::string& key : widthKeys()) labels.push_back(language.translate(key));
  // Measured in the body style (16, weight 500) the entries use as well.
  Gtk::Label probe(longestLabel(labels));
  styleEntryLabel(probe);
  const double longest = naturalWidth(probe);
  const double minWidth =
      (DeviceUtil::isTablet(window->get_allocated_width() / scaleFactor, window->get_allocated_height() / scaleFactor)
           ? 100
           : 75) *
      scaleFactor;

  std::vector<PopupMenuItem> items;
  // A weak pointer, so that the callbacks can tell that the button was destroyed without keeping
  // the flag alive themselves.
  const std::weak_ptr<bool> alive = alive_;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(kImageGap));
    row->set_name("home-menu-item-" + std::to_string(i));
    WidgetPlaceLog::follow(*row, "home menu item " + std::to_string(i));
    auto* image = ZQImageLoader::getImage(shown_[i].image, ZQColors::getColor("titleText"), ImageFormat::png,
                                          scaledPx(kImageWidth), scaledPx(kImageWidth));
    image->set_margin_top(scaledPx(2));
    row->pack_start(*image, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(language.translate(shown_[i].label));
    styleEntryLabel(*label);
    label->set_ellipsize(Pango::ELLIPSIZE_END);  // a label wider than the bounds allow
    row->pack_start(*label, true, true);
    items.push_back({row, [this, alive, i] {
                       if (alive.lock()) act(i);
                     },
                     kItemHeight * scaleFactor});
  }

  int x = 0;
  int y = 0;
  // The popup is positioned in window coordinates, so the button's own origin is translated first.
  translate_coordinates(*window, 0, 0, x, y);
  // 8 to the left of the button and 48 below its top; the menu keeps itself inside the window.
  const RelativeRect position = PopupMenuLayout::buttonPosition(
      x, y, get_allocated_width(), get_allocated_height(), -8 * scaleFactor, 48 * scaleFactor,
      window->get_allocated_width(), window->get_allocated_height());
  PopupMenuOptions options;
  options.color = ZQColors::getColor("menuBg");
  options.shadowColor = ZQColors::getColor("menuShadow");
  options.minWidth = minWidth;
  options.maxWidth = minWidth + longest;
  // Runs when the popup closes; resetting the id is what lets the button open it again.
  popup_ = PopupMenu::showMenu(position, std::move(items), options, [this, alive] {
    if (alive.lock()) popup_ = 0;
  });
  if (popup_ != 0) {
    if (Gtk::Widget* layer = DialogHost::root() != nullptr ? DialogHost::root()->topLayer() : nullptr) {
      layer->set_name("home-menu-popup");
    }
  }
  return popup_ != 0;
}

// Ignored when no popup is open; a bad index leaves the popup open. The popup is closed and its id
// cleared before the action is queued, in the same order as a tap.
void HomeMenu::choose(std::size_t index) {
  if (popup_ == 0 || index >= shown_.size()) return;
  DialogUtil::close(popup_);
  popup_ = 0;
  act(index);
}

void HomeMenu::act(std::size_t index) {
  if (index >= shown_.size()) return;
  // A copy, so what is queued does not depend on shown_, which the next open() replaces.
  const Entry entry = shown_[index];
  // An entry without a callback closes the menu and queues nothing.
  if (entry.action) actions_.timeout(entry.delayMs, entry.action);
}

}  // namespace moravin
