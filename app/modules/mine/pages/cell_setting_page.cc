/*
 * Builds the cell settings as four cards, with values read from the configuration service at build
 * time. Switches and the text size write straight to the service, while the text colour, the
 * completion sound and the automatic delay go through the controller. The page follows its
 * controller from the constructor on, and build() leaves the page without rows when there is none.
 */
#include "modules/mine/pages/cell_setting_page.h"

#include "components/dialog/dialog_util.h"
#include "components/setting/setting_color_click_bar.h"
#include "components/setting/setting_drop_bar.h"
#include "components/setting/setting_switch_bar.h"
#include "framework/registry.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
#include "modules/mine/controllers/cell_setting_controller.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

CellSettingPage::CellSettingPage() {
  followController(controller_, lifetime_);
}

void CellSettingPage::build() {
  if (!controller_) return;
  CellSettingController& c = *controller_;
  CalendarConfigService& cfg = c.config();
  const auto tr = [](const char* key) { return LanguageService::tr(key); };

  // The list is captured by value in the size row's callback, which runs after build() has
  // returned and reads the number back from the chosen item's text.
  const auto sizeItems = CalendarSettingController::numberItems(8, 20);
  addCard({Gtk::make_managed<SettingColorClickBar>(SettingColorClickBar::Options{
               tr("cfgCellTextColor"), cfg.cellTextColor(),
               [this] {
                 // Tested again at the tap, since the check in build() only covers the moment the
                 // rows were made. The colour shown first is also read now, not taken from the
                 // build.
                 if (!controller_) return;
                 DialogUtil::showColorPickerDialog(
                     onController<CellSettingController, std::optional<Color>>(
                         [](CellSettingController& c, std::optional<Color> color) { c.chooseTextColor(color); }),
                     controller_->config().cellTextColor());
               },
               SettingShape::top}),
           dropRow(tr("cfgCellTextSize"), sizeItems, std::to_string(cfg.cellTextSize()),
                [&cfg, sizeItems](int i) { cfg.cellTextSize(std::stoi(sizeItems.at(static_cast<std::size_t>(i)))); },
                SettingShape::bottom)});
  addCard({switchRow(tr("cfgCellFullDisplay"), cfg.cellFullDisplay(), [&cfg](bool v) { cfg.cellFullDisplay(v); },
                  SettingShape::top),
           switchRow(tr("cfgCellShowIndex"), cfg.cellShowIndex(), [&cfg](bool v) { cfg.cellShowIndex(v); },
                  SettingShape::square),
           switchRow(tr("cfgCellTodoMode"), cfg.cellTodoMode(), [&cfg](bool v) { cfg.cellTodoMode(v); },
                  SettingShape::bottom)});
  // The sound row passes the chosen index on as it is, unlike the text size row, so the controller
  // must read it against the same order as toneItems().
  addCard({switchRow(tr("cfgCellCompleteSort"), cfg.cellCompleteSort(), [&cfg](bool v) { cfg.cellCompleteSort(v); },
                  SettingShape::top),
           switchRow(tr("cfgCellCompleteTone"), cfg.cellCompleteTone(), [&cfg](bool v) { cfg.cellCompleteTone(v); },
                  SettingShape::square),
           dropRow(tr("cfgCellCompleteToneSound"), c.toneItems(), c.toneName(),
                [this](int i) {
                  if (controller_) controller_->chooseTone(i);
                },
                SettingShape::bottom)});
  // This switch calls the controller's setAutoDelay() instead of the service setter, so a change
  // to the delay logic belongs there.
  addCard({switchRow(tr("cfgCellAutoDelay"), cfg.cellTaskAutoDelay(),
                  [this](bool v) {
                    if (controller_) controller_->setAutoDelay(v);
                  },
                  SettingShape::single)});
}

}  // namespace moravin
