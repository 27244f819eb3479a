#include "modules/home/pages/editor_notify_page.h"

#include <gtkmm/label.h>

#include "components/dialog/dialog_util.h"
#include "components/picker/picker_marks.h"
#include "components/picker/reminder_picker_dialog.h"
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

const Account* storedAccount() {
  AuthService* auth = Registry::instance().find<AuthService>();
  if (!auth || !auth->currentAccount()) return nullptr;
  return &*auth->currentAccount();
}

}  // namespace

EditorNotifyPage::EditorNotifyPage(EditorEventParams params, std::function<void()> close,
                                   EditorEventController::Deps deps)
    : EditorEventPage(std::move(params), std::move(close), std::move(deps), DeferStart{}) {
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
  reminder->set_margin_top(EditorStyle::px(20));
  const DateTime time = DateTime::local(c.startDate.year(), 1, 1, c.reminderHour, c.reminderMinute);
  timeBar_ = Gtk::make_managed<EditorTimeBar>(
      LanguageService::tr("notifyTime"), time, [this](const DateTime& t) { onNotifyTime(t); },
      EditorStyle::icon("iconeClock", 18, std::nullopt));
  reminder->pack_start(*timeBar_, false, false);

  // The advance row: icon, title, the advances' text (at most 140 wide) and a chevron; a
  // click anywhere on the value opens the picker above the row.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_size_request(-1, EditorStyle::px(EditorClickBar::kHeight));
  Gtk::Image* icon = EditorStyle::icon("iconeSet", 18, std::nullopt);
  icon->set_margin_start(EditorStyle::px(12));
  icon->set_margin_end(EditorStyle::px(6));
  row->pack_start(*icon, false, false);
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr("notifySet"));
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  EditorStyle::addClass(*title, "editor-row-title");
  row->pack_start(*title, true, true);
  advanceBar_ = Gtk::make_managed<Gtk::Button>();
  EditorStyle::addClass(*advanceBar_, "editor-face");
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, EditorStyle::px(8));
  advanceText_ = RecurrenceHelper::getAdvanceDays(c.advances);
  auto* value = Gtk::make_managed<Gtk::Label>(advanceText_);
  value->set_ellipsize(Pango::ELLIPSIZE_END);
  value->set_max_width_chars(14);  // about 140 wide in the row's text size
  value->set_xalign(1);
  EditorStyle::addClass(*value, "editor-row-value");
  face->pack_start(*value, false, false);
  face->pack_start(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::chevron, EditorStyle::px(8)), false, false);
  advanceBar_->add(*face);
  advanceBar_->set_valign(Gtk::ALIGN_CENTER);
  advanceBar_->set_margin_end(EditorStyle::px(10));
  advanceBar_->signal_clicked().connect([this] { onNotifySet(); });
  row->pack_end(*advanceBar_, false, false);
  reminder->pack_start(*row, false, false);
  column.pack_start(*reminder, false, false);

  wechatBar_ = nullptr;
  if (showsWechat()) {
    Gtk::Box* wechat = card();
    wechat->set_margin_top(EditorStyle::px(20));
    wechatBar_ = Gtk::make_managed<EditorSwitchBar>(LanguageService::tr("notifyWechat"), c.notifyWechat,
                                                    [this](bool on) { onWechatNotify(on); },
                                                    EditorStyle::icon("iconeWechat", 18, std::nullopt));
    wechat->pack_start(*wechatBar_, false, false);
    column.pack_start(*wechat, false, false);
  }
  Gtk::Box* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(-1, EditorStyle::px(16));
  column.pack_start(*spacer, false, false);
}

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
  const double left = right - kPickerWidth * scaleFactor;
  const double topY = y - (static_cast<double>(entries.size()) * kPickerRowHeight + 60) * scaleFactor;
  auto id = std::make_shared<DialogHost::Id>(0);
  auto confirm = controller_->lifetime().wrap<const std::vector<int>&, const std::vector<ReminderAdvance>&>(
      [this](const std::vector<int>&, const std::vector<ReminderAdvance>& chosen) {
        controller_->setAdvances(chosen);
      });
  picker_ = Gtk::make_managed<ReminderPickerDialog>(
      entries, selected, confirm,
      [this, id] {
        picker_ = nullptr;
        DialogUtil::close(*id);
      },
      top->get_allocated_height());
  EditorStyle::addClass(*picker_, "editor-advance-picker");
  *id = DialogUtil::showPositionDialog(picker_, std::nullopt, std::max(0.0, left), std::max(0.0, topY),
                                       kPickerWidth * scaleFactor, {},
                                       [this](std::any) { picker_ = nullptr; });
  return *id != 0;
}

void EditorNotifyPage::onWechatNotify(bool on) {
  const Account* account = storedAccount();
  if (controller_->setNotifyWechat(on, account != nullptr, account && account->isWechatsub)) {
    if (EditorDialogs* dialogs = EditorDialogs::get()) dialogs->showWechatNotifyPage();
  }
}

}  // namespace moravin
