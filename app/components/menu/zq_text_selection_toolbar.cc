#include "components/menu/zq_text_selection_toolbar.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <array>

#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {

namespace {

// The toolkit's own labels of the standard entries, by interface language: en, zh-CN,
// zh-TW, ko. The delete label is the toolkit's delete tooltip in upper case.
struct ToolkitLabel {
  TextMenuEntryType type;
  std::array<const char*, 4> text;
};
constexpr ToolkitLabel kLabels[] = {
    {TextMenuEntryType::cut, {"Cut", "剪切", "剪下", "잘라내기"}},
    {TextMenuEntryType::copy, {"Copy", "复制", "複製", "복사"}},
    {TextMenuEntryType::paste, {"Paste", "粘贴", "貼上", "붙여넣기"}},
    {TextMenuEntryType::selectAll, {"Select all", "全选", "全選", "전체 선택"}},
    {TextMenuEntryType::del, {"DELETE", "删除", "刪除", "삭제"}},
    {TextMenuEntryType::lookUp, {"Look Up", "查询", "查詢", "찾기"}},
    {TextMenuEntryType::searchWeb, {"Search Web", "搜索", "搜尋", "웹 검색"}},
    {TextMenuEntryType::share, {"Share", "分享", "分享", "공유"}},
    {TextMenuEntryType::scanText, {"Scan text", "扫描文字", "掃描文字", "텍스트 스캔"}},
};

int languageColumn() {
  const AppLocale locale = LanguageService::getInstance().getLanguageLocale();
  if (locale.language() == "ko") return 3;
  if (locale.language() == "zh") return locale.country() == "TW" ? 2 : 1;
  return 0;
}

}  // namespace

std::string ZQTextSelectionToolbar::getButtonLabel(const TextMenuEntry& entry) {
  if (entry.label) return *entry.label;
  for (const ToolkitLabel& l : kLabels) {
    if (l.type == entry.type) return l.text[static_cast<std::size_t>(languageColumn())];
  }
  return {};
}

std::vector<ZQDesktopTextSelectionToolbarButton*> ZQTextSelectionToolbar::getAdaptiveButtons(
    const std::vector<TextMenuEntry>& entries) {
  std::vector<ZQDesktopTextSelectionToolbarButton*> rows;
  rows.reserve(entries.size());
  for (const TextMenuEntry& entry : entries) {
    rows.push_back(Gtk::make_managed<ZQDesktopTextSelectionToolbarButton>(entry.action, getButtonLabel(entry)));
  }
  return rows;
}

Gtk::Menu* ZQTextSelectionToolbar::build(Gtk::Widget& field) const {
  if (entries_.empty()) return nullptr;
  auto* menu = new Gtk::Menu();
  menu->get_style_context()->add_class("text-selection-toolbar");
  // The desktop menu surface of the colour scheme, under rows in its foreground.
  const bool dark = ThemeService::getInstance().isDarkMode();
  auto css = Gtk::CssProvider::create();
  css->load_from_data(dark ? "menu { background-color: #2D2D2D; border: 1px solid #3C3C3C; padding: 4px 0; }"
                           : "menu { background-color: #FFFFFF; border: 1px solid #DADADA; padding: 4px 0; }");
  menu->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  menu->set_reserve_toggle_size(false);
  for (auto* row : getAdaptiveButtons(entries_)) menu->append(*row);
  menu->show_all();
  menu->attach_to_widget(field);
  // Deleted on a later turn: an activated row's action runs after the menu has hidden.
  menu->signal_hide().connect([menu] {
    Glib::signal_idle().connect_once([menu] { delete menu; });
  });
  // Anchors are in the field's coordinates; a field without a window of its own draws in
  // its parent's.
  int x = anchors_.x, y = anchors_.y;
  if (!field.get_has_window()) {
    x += field.get_allocation().get_x();
    y += field.get_allocation().get_y();
  }
  Gdk::Rectangle at(x, y, 1, 1);
  menu->popup_at_rect(field.get_window(), at, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  return menu;
}

}  // namespace moravin
