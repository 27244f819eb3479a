/*
 * Stacks a caption bar over one grid page and reloads that page whenever a connected service or
 * the language signals a change. The constructor builds the widgets before it connects the
 * signals, because the reload handler uses page_. Closing goes through the main page found among
 * the tab's ancestors, so the tab needs no pointer to it.
 */
#include "modules/home/views/zidevivira/zi_devivira_home_tab.h"

#include "components/common/zq_window_caption.h"
#include "init/constants.h"
#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "modules/main/pages/main_page.h"
#include "res/language/language_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"

namespace moravin {

ZIDeviviraHomeTab::ZIDeviviraHomeTab() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  // (The theme service's header and the caption's both name a Brightness; ask the grid.)
  const Brightness brightness = GridSettings::read().palette.dark ? Brightness::dark : Brightness::light;
  bar->pack_end(*Gtk::make_managed<WindowButtons>(brightness, [this] { closeWindow(); }), false, false);
  bar->set_size_request(-1, static_cast<int>(56 * scaleFactor));
  pack_start(*bar, false, false);
  page_ = Gtk::make_managed<ZIDeviviraPage>(0);
  pack_start(*page_, true, true);

  const auto reload = [this] { page_->refresh(); };
  // A service that does not exist at this moment is skipped, and its changes will not reload the
  // page. The connections go into lifetime_ because the handler captures this and must not outlive
  // the tab.
  if (auto* s = CalendarConfigService::maybe()) lifetime_.add(s->signalUpdate().connect(reload));
  if (auto* s = CalendarDataService::maybe()) lifetime_.add(s->signalUpdate().connect(reload));
  if (auto* s = CalendarEventService::maybe()) lifetime_.add(s->signalUpdate().connect(reload));
  if (auto* s = SubAccountService::maybe()) lifetime_.add(s->signalUpdate().connect(reload));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect(reload));
  show_all_children();
}

ZIDeviviraHomeTab::~ZIDeviviraHomeTab() = default;

void ZIDeviviraHomeTab::closeWindow() {
  // The main page asks before the window closes.
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    // The parents are searched at the time of the click, since the tab is not yet inside the
    // window while it is being constructed. Outside a main page the button does nothing.
    if (auto* main = dynamic_cast<MainPage*>(w)) {
      main->confirmClose();
      return;
    }
  }
}

void ZIDeviviraHomeTab::registerHomeTab() {
  MainPage::setTabFactory([](int index) -> Gtk::Widget* {
    if (index != 0) return nullptr;
    return Gtk::make_managed<ZIDeviviraHomeTab>();
  });
}

}  // namespace moravin
