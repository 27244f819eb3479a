/*
 * Adds the countdown kind card below the event editor's date card. The base page calls
 * buildExtraCards on every rebuild, so the card, its label and its menu are made afresh from the
 * controller's countdownType, and a choice goes back through chooseCountdownType.
 */
#include "modules/home/pages/editor_countdown_page.h"

#include "components/common/widget_place_log.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "res/language/language_service.h"
#include "services/calendar/countdown_helper.h"

namespace moravin {

EditorCountdownPage::EditorCountdownPage(EditorEventParams params, std::function<void()> close,
                                         EditorEventController::Deps deps)
    : EditorEventPage(std::move(params), std::move(close), std::move(deps), DeferStart{}) {
  // Called here and not in the base constructor, where virtual calls such as kind() and
  // buildExtraCards() would still reach EditorEventPage's own versions.
  start();
}

std::vector<EditorMenuEntry> EditorCountdownPage::generateCountdownType() {
  std::vector<EditorMenuEntry> menu;
  for (ECountdownType type : {ECountdownType::custom, ECountdownType::birthday, ECountdownType::memorial,
                              ECountdownType::festival, ECountdownType::exam}) {
    menu.push_back(EditorMenuEntry{CountdownHelper::getCountdownTypeString(type), controller_->countdownType == type,
                                   [this, type] { controller_->chooseCountdownType(type); }});
  }
  return menu;
}

void EditorCountdownPage::buildExtraCards(Gtk::Box& column) {
  Gtk::Box* kindCard = card();
  kindCard->set_margin_top(scaledPx(20));
  kindCard->set_margin_bottom(scaledPx(16));
  // The next rebuild deletes this bar with its card and sets kindBar_ anew, so a pointer taken
  // from kindBar() must not be kept across rebuilds.
  kindBar_ = Gtk::make_managed<EditorClickBar>(generateCountdownType(), LanguageService::tr("countdownType"),
                                               CountdownHelper::getCountdownTypeString(controller_->countdownType),
                                               EditorStyle::icon("iconeLabel", 18, std::nullopt));
  kindCard->pack_start(*kindBar_, false, false);
  WidgetPlaceLog::follow(kindBar_->face(), "event editor kind");
  column.pack_start(*kindCard, false, false);
}

}  // namespace moravin
