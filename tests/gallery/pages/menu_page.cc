// Menu buttons near both edges and the bottom of the window; every item logs its name
// when chosen and its place (as "<button>-<key>") when laid out.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "components/menu/popup_menu_button.h"
#include "gallery.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace {

using namespace moravin;

// Makes menu buttons that share one set of options and places them at the left, right and bottom
// of the page registered as "menu". The items are not made with the button but by itemBuilder,
// which creates labels, tracks them and pairs each with its log callback. The button's name is
// copied into these closures, since they run after menuButton has returned.
PopupMenuButton* menuButton(const std::string& name) {
  PopupMenuButtonOptions o;
  auto* icon = Gtk::make_managed<Gtk::Label>("☰");
  icon->get_style_context()->add_class("textNormalMid_Powerful14");  // the theme's text colour
  o.icon = icon;
  o.offsetX = -8;
  o.offsetY = 48;
  o.menu.color = ZQColors::getColor("menuBg");
  o.menu.shadowColor = ZQColors::getColor("menuShadow");
  o.itemBuilder = [name] {
    std::vector<PopupMenuItem> items;
    // The key is used for the translation, the tracking name and the log, so "search" under
    // "menu-left" is tracked as "menu-left-search" whatever the language.
    for (const char* key : {"search", "today", "note"}) {
      const std::string text = LanguageService::tr(key);
      auto* label = gallery::track(name + "-" + key, Gtk::make_managed<Gtk::Label>(text));
      label->get_style_context()->add_class("textNormalMid_Powerful14");
      items.push_back({label, [name, key] { gallery::logf("menu {} {}", name, key); }});
    }
    return items;
  };
  return gallery::track(name, Gtk::make_managed<PopupMenuButton>(o));
}

Gtk::Widget* buildMenus() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_valign(Gtk::ALIGN_START);
  row->pack_start(*menuButton("menu-left"), false, false);
  // Packed from the far end, which puts this button at the right edge.
  row->pack_end(*menuButton("menu-right"), false, false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*row, false, false);
  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bottom->pack_start(*menuButton("menu-bottom"), false, false);
  // The free height stays between the two rows, so this one sits at the bottom.
  column->pack_end(*bottom, false, false);
  return column;
}

gallery::GalleryPage page("menu", buildMenus);

}  // namespace
