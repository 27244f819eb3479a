/*
 * Adds the reminder cards to the shared event editor and passes what the user picks there to the
 * controller. The base page calls buildExtraCards whenever it builds the rows below the title
 * card, so the widget pointers kept here refer to the latest build. Values flow from the
 * controller into the rows, and the row callbacks write changes back through its setters. The
 * advance picker is a separate dialog, measured and placed over the row that opens it.
 */
#include "modules/home/pages/editor_notify_page.h"

#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "components/common/widget_place_log.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/model/date_picker_rules.h"
#include "components/picker/reminder_picker_dialog.h"
#include "components/picker/zq_time_picker.h"
#include "components/setting/setting_multi_drop_bar.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/home/views/editor/editor_switch_bar.h"
#include "modules/home/views/editor/editor_time_bar.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/calendar/recurrence_helper.h"
#include "utils/date_util/date_time_util.h"

namespace moravin {

namespace {

// Null when no auth service is registered or nobody is signed in. The pointer leads into what
// currentAccount() yields, so callers fetch it anew for each use and do not keep it.
const Account* storedAccount() {
  AuthService* auth = Registry::instance().find<AuthService>();
  if (!auth || !auth->currentAccount()) return nullptr;
  return &*auth->currentAccount();
}

}  // namespace

EditorNotifyPage::EditorNotifyPage(EditorEventParams params, std::function<void()> close,
                                   EditorEventController::Deps deps)
    : EditorEventPage(std::move(params), std::move(close), std::move(deps), DeferStart{}) {
  // Called here and not in the base constructor: virtual calls made there would not reach this
  // class's headerKey, titleColorKey and buildExtraCards.
  start();
}

bool EditorNotifyPage::showsWechat() {
  if (LanguageService::getInstance().getZQLanguageCode() == "chs") return true;
  const Account* account = storedAccount();
  return account && account->isWechatsub;
}

void EditorNotifyPage::buildExtraCards(Gtk::Box& column) {
  EditorEventController& c = *controller_;
  picker_ = nullptr;
  Gtk::Box* reminder = card();
  reminder->set_margin_top(scaledPx(20));
  // Only the hour and minute matter. The bar needs a full DateTime, so January 1 of the start year
  // fills the date, and onNotifyTime drops it again.
  const DateTime time = DateTime::local(c.startDate.year(), 1, 1, c.reminderHour, c.reminderMinute);
  timeBar_ = Gtk::make_managed<EditorTimeBar>(
      LanguageService::tr("notifyTime"), time, [this](const DateTime& t) { onNotifyTime(t); },
      EditorStyle::icon("iconeClock", 18, std::nullopt));
  timeBar_->picker().button().set_name("event-editor-time");  // where the keyboard lands
  reminder->pack_start(*timeBar_, false, false);

  // The advance row: icon, title, the advances' text (at most 140 wide) and a chevron; a
  // click on the value opens the picker above the row. It closes the card, so its
  // background keeps the card's rounded bottom corners.
  advanceText_ = RecurrenceHelper::getAdvanceDays(c.advances, startDayName());
  Gtk::Image* icon = EditorStyle::icon("iconeSet", 18, std::nullopt);
  auto* row = Gtk::make_managed<SettingMultiDropBar>(SettingMultiDropBar::Options{
      .title = LanguageService::tr("notifySet"),
      .value = advanceText_,
      .onTap = [this](Gtk::Widget&) { onNotifySet(); },
      .shape = SettingShape::bottom,
      .titleClass = "editor-row-title",
      .leading = icon,
  });
  row->set_size_request(-1, scaledPx(EditorClickBar::kHeight));
  // The value button, not the whole row, is kept: onNotifySet aligns the picker with this button's
  // right edge.
  advanceBar_ = &row->valueButton();
  WidgetPlaceLog::follow(*advanceBar_, "event editor advances");
  advanceBar_->set_name("event-editor-advances");
  reminder->pack_start(*row, false, false);
  column.pack_start(*reminder, false, false);

  // Stays null when the card is not shown, so wechatBar() never returns a bar from an earlier
  // build.
  wechatBar_ = nullptr;
  if (showsWechat()) {
    Gtk::Box* wechat = card();
    wechat->set_margin_top(scaledPx(20));
    wechatBar_ = Gtk::make_managed<EditorSwitchBar>(LanguageService::tr("notifyWechat"), c.notifyWechat,
                                                    [this](bool on) { onWechatNotify(on); },
                                                    EditorStyle::icon("iconeWechat", 18, std::nullopt));
    wechat->pack_start(*wechatBar_, false, false);
    column.pack_start(*wechat, false, false);
  }
  Gtk::Box* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(-1, scaledPx(16));
  column.pack_start(*spacer, false, false);
}

std::string EditorNotifyPage::startDayName() const {
  if (!controller_->namesStartDay()) return {};
  // As the start date's cell shows it.
  return DatePickerRules::etButtonText(controller_->startDate, LanguageService::getInstance().getLocale(),
                                       [](std::string_view key) { return LanguageService::tr(key); });
}

// An empty time leaves the stored one unchanged.
void EditorNotifyPage::onNotifyTime(const std::optional<DateTime>& time) {
  if (!time) return;
  controller_->setNotifyTime(time->hour(), time->minute());
}

bool EditorNotifyPage::onNotifySet() {
  if (!advanceBar_ || !advanceBar_->get_realized()) return false;
  Gtk::Widget* top = advanceBar_->get_toplevel();
  int x = 0, y = 0;
  if (!top || !advanceBar_->translate_coordinates(*top, 0, 0, x, y)) return false;
  const auto entries = controller_->advanceEntries();
  const auto selected = controller_->advanceSelection(entries);
  const double right = x + advanceBar_->get_allocated_width();
  // The close callback is made before the dialog has an id, so both share this cell, which is
  // filled once the dialog is shown.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto confirm = controller_->lifetime().wrap<const std::vector<int>&, const std::vector<ReminderAdvance>&>(
      [this](const std::vector<int>&, const std::vector<ReminderAdvance>& chosen) {
        controller_->setAdvances(chosen);
      });
  picker_ = Gtk::make_managed<ReminderPickerDialog>(
      entries, selected, confirm,
      [this, id] {
        // Cleared before closing, so advancePicker() no longer returns a picker that is going
        // away. The callback given to showPositionDialog clears it too.
        picker_ = nullptr;
        DialogUtil::close(*id);
      },
      top->get_allocated_height(), startDayName());
  EditorStyle::addClass(*picker_, "editor-advance-picker");
  // The card ends at the row's top. Its height is measured rather than taken as entries x 30
  // + 60: the custom row, the hairlines and the button row make it taller than that, and the
  // card would cover the row that opened it.
  const int cardBorder = static_cast<int>(std::ceil(scaleFactor));
  // GTK reports a size of zero for a hidden widget, so the picker must be visible before it is
  // measured.
  picker_->show_all();
  // At least 200 wide, wider to show its longest entry whole ("1 days in advance (09:00)"),
  // never wider than the window; it ends at the row's right edge while that fits.
  int minimumWidth = 0, naturalWidth = 0;
  picker_->get_preferred_width(minimumWidth, naturalWidth);
  // At scale 1 a natural width of 240 gives 242 with both borders, and 150 gives the minimum of
  // 200. The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const double width = std::clamp(static_cast<double>(naturalWidth + 2 * cardBorder), kPickerWidth * scaleFactor,
                                  std::max(kPickerWidth * scaleFactor, static_cast<double>(top->get_allocated_width())));
  // With the button's right edge at 700 and a width of 242, the card starts at 458. An edge at 150
  // would give -92, which becomes 0.
  const double left = std::clamp(right - width, 0.0, std::max(0.0, top->get_allocated_width() - width));
  int minimumHeight = 0, height = 0;
  // The height depends on the width, so it is asked for the inner width, without the borders.
  picker_->get_preferred_height_for_width(static_cast<int>(width) - 2 * cardBorder, minimumHeight, height);
  const double topY = y - height - 2 * cardBorder;
  *id = DialogUtil::showPositionDialog(picker_, std::nullopt, left, std::max(0.0, topY), width, {},
                                       [this](std::any) { picker_ = nullptr; });
  return *id != 0;
}

// The controller gets signed-in and subscribed as separate facts, and its true result opens the
// subscription page. With no EditorDialogs installed, nothing opens.
void EditorNotifyPage::onWechatNotify(bool on) {
  const Account* account = storedAccount();
  if (controller_->setNotifyWechat(on, account != nullptr, account && account->isWechatsub)) {
    if (EditorDialogs* dialogs = EditorDialogs::get()) dialogs->showWechatNotifyPage();
  }
}

}  // namespace moravin
