/*
 * Turns three callbacks into a popup menu button whose entries are built by itemBuilder, while the
 * width bounds are measured once, when the button is constructed. A tap does not run its callback
 * directly but queues it on the caller's Lifetime, so the callback runs from there after the
 * delay.
 */
#include "modules/home/views/editor/event_delete_menu.h"

#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <memory>

#include "framework/text_editing_controller.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_click_bar.h"
#include "modules/home/views/editor/editor_style.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "utils/device_util/device_util.h"

namespace moravin {

// The order must match the runs array in options(), which pairs texts and actions by index.
std::vector<std::string> EventDeleteMenu::entryTexts() {
  return {LanguageService::tr("eventDeleteCurrent"), LanguageService::tr("eventDeleteFuture"),
          LanguageService::tr("eventDeleteAll")};
}

std::string EventDeleteMenu::longestEntry(const std::vector<std::string>& texts) {
  std::string longest;
  int most = -1;
  for (const std::string& t : texts) {
    const int n = TextEditingController::charCount(t);
    if (n > most) {
      most = n;
      longest = t;
    }
  }
  return longest;
}

// textWidth is already in scaled pixels, so only the margin is multiplied. With a scaleFactor of 1
// and a text of 120, a phone gets {75, 195} and a tablet {100, 220}.
std::pair<double, double> EventDeleteMenu::widthBounds(double textWidth, bool tablet) {
  const double m = (tablet ? kTabletMargin : kMargin) * scaleFactor;
  return {m, textWidth + m};
}

// Size and weight repeat the .editor-delete-entry rule of EditorStyle (16 px, weight 600); change
// both together, or the bounds no longer fit the drawn text.
double EventDeleteMenu::longestEntryWidth() {
  Gtk::Label probe;
  auto layout = probe.create_pango_layout(longestEntry(entryTexts()));
  Pango::FontDescription font;
  font.set_family(ThemeService::kFontFamily);
  // Pango counts in 1/PANGO_SCALE units; the absolute size is in pixels, so a scaleFactor of 1.5
  // gives 24 px whatever the font resolution.
  font.set_absolute_size(16 * scaleFactor * PANGO_SCALE);
  font.set_weight(Pango::WEIGHT_SEMIBOLD);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return w;
}

PopupMenuButtonOptions EventDeleteMenu::options(EventDeleteMenuActions actions, Lifetime& lifetime) {
  PopupMenuButtonOptions o;
  // Shared because the builder runs after this function has returned, and copies of it then use
  // the same set of actions.
  auto shared = std::make_shared<EventDeleteMenuActions>(std::move(actions));
  Lifetime* holder = &lifetime;
  o.itemBuilder = [shared, holder] {
    const std::vector<std::string> texts = entryTexts();
    const std::function<void()> runs[] = {shared->onDeleteCurrent, shared->onDeleteFuture, shared->onDeleteAll};
    std::vector<PopupMenuItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>(texts[i]);
      label->set_xalign(0);
      label->set_margin_start(scaledPx(16));
      label->set_margin_end(scaledPx(16));
      EditorStyle::addClass(*label, "editor-delete-entry");
      label->show();
      auto run = runs[i];
      // An empty action is replaced by one that does nothing, so the timeout is always given
      // something callable.
      items.push_back(PopupMenuItem{.child = label,
                                    .onTap = [holder, run] { holder->timeout(kActionDelayMs, run ? run : [] {}); },
                                    .height = 48 * scaleFactor});
    }
    return items;
  };
  o.icon = EditorStyle::icon("iconvDelete", 20, "textPowerful");
  o.offsetX = -8 * scaleFactor;
  o.offsetY = 48 * scaleFactor;
  // Assigned before the width bounds below, since it replaces the whole menu options.
  o.menu = EditorClickBar::menuOptions();
  auto screen = Gdk::Screen::get_default();
  // Dividing by scaleFactor gives the logical size; without a screen the phone margin is used.
  const bool tablet = screen && DeviceUtil::isTablet(screen->get_width() / scaleFactor, screen->get_height() / scaleFactor);
  const auto [minWidth, maxWidth] = widthBounds(longestEntryWidth(), tablet);
  o.menu.minWidth = minWidth;
  o.menu.maxWidth = maxWidth;
  return o;
}

EventDeleteMenu::EventDeleteMenu(EventDeleteMenuActions actions, Lifetime& lifetime)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  EditorStyle::install();
  button_ = Gtk::make_managed<PopupMenuButton>(options(std::move(actions), lifetime));
  EditorStyle::addClass(*button_, "editor-flat");
  button_->set_size_request(scaledPx(30), scaledPx(30));
  pack_start(*button_, false, false);
  show_all();
}

}  // namespace moravin
