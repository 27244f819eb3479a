// Every picker and picker dialog behind a button: the date flyouts (with and without a
// day, the editors' form, the "no limit" form), the time flyout, the date sheet, the
// custom repeat and reminder dialogs, the count, subset and reminder-advance dialogs.
// Each confirmation logs the values it reports; a cancel logs nothing.
#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "components/common/common_scroll_view.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/picker_util.h"
#include "components/picker/reminder_picker_dialog.h"
#include "components/picker/zq_date_picker.h"
#include "components/picker/zq_time_picker.h"
#include "gallery.h"
#include "res/language/language_service.h"
#include "utils/date_util/clock.h"

namespace {

using namespace moravin;

// Builds the page "pickers": a column of captioned rows, each holding either a date or time picker
// itself or a button that opens a dialog. Pickers and buttons are tracked by name, and their
// callbacks turn the reported values into one log line through stamp for dates and joined for
// lists. Most of the dialogs need only their callback and starting values, but two are placed
// under the button that opened them, which is why opener hands the clicked button to its callback.
// The fixed start date keeps the starting values the same on each run.
std::string stamp(const DateTime& d) {
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", d.year(), d.month(), d.day(), d.hour(), d.minute());
}

// Joins values with commas: {1, 3} gives "1,3" and an empty list gives an empty string. The comma
// depends on whether anything has been written yet, so empty strings at the front leave no trace:
// {"", "a"} gives "a".
template <class T>
std::string joined(const std::vector<T>& values) {
  std::string out;
  for (const T& v : values) out += (out.empty() ? "" : ",") + fmt::format("{}", v);
  return out;
}

// The caption asks for at least 160 pixels, so the widgets of all rows start at the same x as long
// as no caption is wider.
Gtk::Widget* labelled(const std::string& text, Gtk::Widget* widget) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  row->set_margin_start(16);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_size_request(160, -1);
  label->set_xalign(0);
  row->pack_start(*label, false, false);
  row->pack_start(*widget, false, false);
  return row;
}

Gtk::Button* opener(const std::string& name, std::function<void(Gtk::Button&)> open) {
  auto* button = Gtk::make_managed<Gtk::Button>(name);
  // The closure owns the open callback. It may keep a bare pointer to the button because the
  // handler belongs to that button's own signal.
  button->signal_clicked().connect([button, open = std::move(open)] { open(*button); });
  return gallery::track(name, button);
}

// The reminder-advance dialog as the event editor shows it: a card at the button.
void openAdvances(Gtk::Button& button) {
  // The close callback needs the dialog's id, but the id is known only when showPositionDialog
  // returns, after the dialog has been built. Both sides therefore share this slot: it starts at
  // 0, is filled by the last statement, and is read only when the callback runs.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* dialog = Gtk::make_managed<ReminderPickerDialog>(
      std::vector<ReminderAdvance>{{0, 9, 0, {}}, {-1, 9, 0, {}}, {-3, 20, 30, {}}}, std::vector<int>{0},
      [](const std::vector<int>& selection, const std::vector<ReminderAdvance>& advances) {
        std::vector<std::string> texts;
        // The minute is padded to two digits, so the values -3, 20 and 30 read "-3/20:30" and 0, 9
        // and 0 read "0/9:00". All three are dereferenced directly, so an advance reported here
        // must have them set.
        for (const ReminderAdvance& a : advances) texts.push_back(fmt::format("{}/{}:{:02d}", *a.d, *a.h, *a.m));
        gallery::logf("advances [{}] [{}]", joined(selection), joined(texts));
      },
      [id] { DialogUtil::close(*id); }, button.get_toplevel()->get_allocated_height());
  int x = 0, y = 0;
  // Gives the button's top left corner in the coordinates of its top-level window. Adding the
  // button's height then puts the dialog at its lower edge: y 100 and height 30 give 130.
  button.translate_coordinates(*button.get_toplevel(), 0, 0, x, y);
  *id = DialogUtil::showPositionDialog(dialog, std::nullopt, x, y + button.get_allocated_height(), 300, {});
}

Gtk::Widget* buildPickers() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // The 31st does not exist in the following month, so stepping from here to February shows how a
  // picker treats the day. Unchanged, the value is logged as "2024-01-31 09:30".
  const DateTime start = DateTime::local(2024, 1, 31, 9, 30);
  column->pack_start(*labelled("date", gallery::track("date", Gtk::make_managed<ZQDatePicker>(
                                                                   start, [](const DateTime& d) {
                                                                     gallery::logf("date {}", stamp(d));
                                                                   }))),
                     false, false);
  // Without a day to choose, the callback still gets a full DateTime, and the log line shows its
  // day and time too.
  column->pack_start(*labelled("month", gallery::track("month", Gtk::make_managed<ZQDatePicker>(
                                                                    start,
                                                                    [](const DateTime& d) {
                                                                      gallery::logf("month {}", stamp(d));
                                                                    },
                                                                    /*showDay=*/false))),
                     false, false);
  // The et form also takes a clock. With the system clock, whatever the picker derives from it
  // follows the day of the run, unlike start.
  column->pack_start(*labelled("editor date", gallery::track("et-date", ZQDatePicker::et(
                                                                            start,
                                                                            [](const DateTime& d) {
                                                                              gallery::logf("et-date {}", stamp(d));
                                                                            },
                                                                            Clock::system()))),
                     false, false);
  // No starting date is given, yet the callback takes a plain DateTime, so each logged line has a
  // full date.
  column->pack_start(*labelled("no limit", gallery::track("et-nolimit", ZQDatePicker::et(
                                                                            std::nullopt,
                                                                            [](const DateTime& d) {
                                                                              gallery::logf("et-nolimit {}", stamp(d));
                                                                            },
                                                                            Clock::system()))),
                     false, false);
  column->pack_start(*labelled("time", gallery::track("time", Gtk::make_managed<ZQTimePicker>(
                                                                  start, [](const DateTime& d) {
                                                                    gallery::logf("time {}", stamp(d));
                                                                  }))),
                     false, false);
  // start is captured by value because the click comes after buildPickers has returned.
  column->pack_start(*labelled("date sheet", opener("sheet", [start](Gtk::Button&) {
                       PickerUtil::showDatePicker(
                           [](Picker&, const std::vector<int>& rows, const DateTime& d) {
                             // The row numbers are logged beside the date, so the two can be
                             // compared.
                             gallery::logf("sheet {} [{}]", stamp(d), joined(rows));
                           },
                           LanguageService::tr("noteSelectDate"), start);
                     })),
                     false, false);
  column->pack_start(*labelled("custom repeat", opener("repeat", [](Gtk::Button&) {
                       PickerUtil::showCustomRepeatPicker2(
                           [](const std::array<int, 2>& s, const std::vector<EWeek>& weeks) {
                             std::vector<int> days;
                             // Weekdays are logged as the numbers of their enum values, not as
                             // names.
                             for (EWeek w : weeks) days.push_back(static_cast<int>(w));
                             gallery::logf("repeat {} {} [{}]", s[0], s[1], joined(days));
                           },
                           {0, 1}, {EWeek::MO, EWeek::WE});
                     })),
                     false, false);
  column->pack_start(*labelled("custom reminder", opener("reminder", [](Gtk::Button&) {
                       // The numbers are logged in the order days, hour, minute: 1, 9 and 0 read
                       // "reminder 1 9 0".
                       PickerUtil::showCustomReminderPicker(
                           [](int days, int hour, int minute) { gallery::logf("reminder {} {} {}", days, hour, minute); },
                           {1, 9, 0});
                     })),
                     false, false);
  column->pack_start(*labelled("count", opener("count", [](Gtk::Button&) {
                       DialogUtil::showNumberPickerDialog([](long long n) { gallery::logf("count {}", n); }, 3);
                     })),
                     false, false);
  column->pack_start(*labelled("subset", opener("subset", [](Gtk::Button& b) {
                       int x = 0, y = 0;
                       // The same placement as in openAdvances: the menu opens at the button's
                       // lower left corner.
                       b.translate_coordinates(*b.get_toplevel(), 0, 0, x, y);
                       DialogUtil::showMultiPickerMenu(
                           [](const std::vector<int>& rows, const std::vector<std::string>& items) {
                             // Row numbers and item texts are both logged, which shows whether
                             // they belong together.
                             gallery::logf("subset [{}] [{}]", joined(rows), joined(items));
                           },
                           {"Work", "Home", "Travel", "Family"}, {1}, x, y + b.get_allocated_height());
                     })),
                     false, false);
  // openAdvances already takes the clicked button, so it is passed without a lambda.
  column->pack_start(*labelled("reminder advances", opener("advances", openAdvances)), false, false);
  return column;
}

gallery::GalleryPage page("pickers", buildPickers);

}  // namespace
