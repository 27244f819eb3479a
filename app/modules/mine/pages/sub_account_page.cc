/*
 * Shows the sub-accounts and passes the user's choices on to the controller. The page keeps no
 * copy of the list: a controller update or a status change runs rebuild(), and build() reads the
 * state afresh to choose between spinner, empty notice and rows. The first mapping of the page
 * asks for the list. Taps and the dialogs' answers call the controller, whose signals bring the
 * result back to the screen.
 */
#include "modules/mine/pages/sub_account_page.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/button/flat_button.h"
#include "components/common/first_refresh.h"
#include "components/common/loading_empty.h"
#include "components/common/widget_place_log.h"
#include "init/constants.h"
#include "modules/mine/pages/account_dialogs.h"
#include "res/language/language_service.h"
#include "res/language/text_template.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {


// The selection marker: a filled check circle in "primary" with a soft glow, or an empty
// circle in "textWeak".
class SelectMarker final : public Gtk::DrawingArea {
 public:
  // The extra 6 leaves room for the glow. If 20 scales to 20, the widget is 26 wide with its
  // centre at 13, and the glow's radius of 12 fits inside.
  explicit SelectMarker(bool selected) : selected_(selected) { set_size_request(scaledPx(20) + 6, scaledPx(20) + 6); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    // One less than half the nominal size: a 20 pixel marker has r = 9, and the glow reaches to
    // 12.
    const double r = scaledPx(20) / 2.0 - 1;
    const Color c = ZQColors::getColor(selected_ ? "primary" : "textWeak");
    auto rgba = [&](double alpha) { cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha); };
    if (selected_) {
      rgba(0.3);
      cr->arc(cx, cy, r + 3, 0, 2 * M_PI);
      cr->fill();
      rgba(1);
      cr->arc(cx, cy, r, 0, 2 * M_PI);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(r / 5);
      // The check's three points are fractions of r, so it scales with the circle. With r = 9 it
      // runs from 4.05 left of the centre down to 3.15 below it, then up to 3.15 above; y grows
      // downwards.
      cr->move_to(cx - r * 0.45, cy);
      cr->line_to(cx - r * 0.1, cy + r * 0.35);
      cr->line_to(cx + r * 0.5, cy - r * 0.35);
      cr->stroke();
    } else {
      rgba(1);
      cr->set_line_width(1.5);
      // The stroke lies half on each side of its path, so a width of 1.5 at radius r - 1 ends at r
      // - 0.25, just inside the filled circle's edge.
      cr->arc(cx, cy, r - 1, 0, 2 * M_PI);
      cr->stroke();
    }
    return true;
  }

 private:
  bool selected_;
};

// `name` is the widget name and is the same in each row; the row number appears only in the place
// log.
Gtk::Button* textButton(const std::string& text, std::function<void()> action, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_size_request(scaledPx(40), scaledPx(36));
  button->set_name(name);
  button->add(*Gtk::make_managed<FittedLabel>(text, ZQTextStyles::textNormalMid_Mid14(), true, false));
  button->signal_clicked().connect(std::move(action));
  return button;
}

}  // namespace

SubAccountPage::SubAccountPage() {
  set_name("sub-account-page");
  lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
  // build() chooses the spinner by the status, so a change of status has to rebuild the page even
  // without an update signal.
  lifetime_.add(controller_->status.signalChanged().connect([this](const ApiCallStatus&) { rebuild(); }));
  followSwitches();
  rebuild();
}

// A widget is mapped again whenever it is hidden and shown. `filled_` is set before the request is
// queued and is not reset, so this method asks for the list once per page.
void SubAccountPage::on_map() {
  AccountDialogFrame::on_map();
  if (filled_) return;
  filled_ = true;
  // After the first frame, while the page is shown.
  lifetime_.idle([this] { controller_->updateSubAccountList(); });
}

// The add button is placed before the early returns, so it is there during loading and with an
// empty list too. The status is tested before the rows: while loading, the spinner shows even if
// rows exist.
void SubAccountPage::build() {
  SubAccountController& c = *controller_;
  if (!c.isShareUser()) {
    // A picture button, as the close cross at the other corner: no hover box to reach out
    // of the card's rounded corner, and its ring round the picture, within the card.
    auto* add = Gtk::make_managed<FlatButton>([this] { onCreateNewSubAccount(); }, scaledPxTruncated(4));
    add->set_name("sub-account-add");
    add->add(*ZQImageLoader::getImage("iconvSubAccountAdd", ZQImageLoader::inkTint(), ImageFormat::png, scaledPx(20),
                                      scaledPx(20)));
    add->set_halign(Gtk::ALIGN_CENTER);
    add->set_valign(Gtk::ALIGN_CENTER);
    leading().pack_start(*add, true, true);
    WidgetPlaceLog::follow(*add, "sub account add");
  }
  if (c.status() == ApiCallStatus::loading) {
    body().pack_start(*Gtk::make_managed<FirstRefresh>(), true, true);
    return;
  }
  const auto rows = c.rows();
  if (rows.empty()) {
    body().pack_start(*Gtk::make_managed<LoadingEmpty>("noData"), true, true);
    return;
  }
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) column->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
    column->pack_start(*buildRow(rows[i], i), false, false);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  body().pack_start(*scroll, true, true);
}

// A shared-group member gets the title first and the marker at the end, without buttons. Others
// get the marker first, then the title and the buttons the row permits.
Gtk::Widget* SubAccountPage::buildRow(const SubAccountController::Row& row, std::size_t index) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(10));
  box->set_size_request(-1, scaledPx(50));
  const bool share = controller_->isShareUser();
  TextStyle style = ZQTextStyles::textNormalMid_Powerful14();
  style.color = ZQColors::getColor(row.selected ? "textPowerful" : "textWeak");
  auto* title = Gtk::make_managed<FittedLabel>(row.title, style, false);
  title->set_valign(Gtk::ALIGN_CENTER);
  auto* marker = Gtk::make_managed<SelectMarker>(row.selected);
  marker->set_valign(Gtk::ALIGN_CENTER);
  if (!share) box->pack_start(*marker, false, false);
  box->pack_start(*title, true, true);
  if (share) {
    box->pack_end(*marker, false, false);
  } else {
    // Places are logged for the end-to-end tests, which click them.
    const std::string n = std::to_string(index);
    if (row.canModify) {
      auto* modify = textButton(LanguageService::tr("subAccountChangeSmiple"), [this, row] { onChangeName(row); },
                                "sub-account-modify");
      WidgetPlaceLog::follow(*modify, "sub account modify " + n);
      // pack_end fills from the end of the row inwards, so Modify, packed first, stands outermost
      // and Delete inside it.
      box->pack_end(*modify, false, false);
    }
    if (row.canDelete) {
      auto* remove = textButton(LanguageService::tr("subAccountDeleteSmiple"), [this, row] { onDelete(row); },
                                "sub-account-delete");
      WidgetPlaceLog::follow(*remove, "sub account delete " + n);
      box->pack_end(*remove, false, false);
    }
  }
  // A Gtk::Box has no window of its own to receive button events, so the event box round it
  // catches the taps.
  auto* tap = Gtk::make_managed<Gtk::EventBox>();
  tap->set_name(row.selected ? "sub-account-row-selected" : "sub-account-row");
  WidgetPlaceLog::follow(*tap, "sub account row " + std::to_string(index) + " " + row.title);
  tap->add(*box);
  tap->add_events(Gdk::BUTTON_RELEASE_MASK);
  // The handler holds its own copy of `row`, since the list it came from is local to build() and
  // gone by the time of a tap. Returning false lets the event travel on; true ends it here.
  tap->signal_button_release_event().connect([this, row, tap](GdkEventButton* e) {
    if (e->button != 1) return false;
    // The release of a press on the row's Modify or Delete button comes here too: that
    // press is the button's alone and must not switch to the row's sub-account as well.
    for (GtkWidget* w = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(e)); w != nullptr && w != tap->Gtk::Widget::gobj();
         w = gtk_widget_get_parent(w)) {
      if (GTK_IS_BUTTON(w)) return false;
    }
    controller_->tapRow(row);
    return true;
  });
  return tap;
}

void SubAccountPage::onCreateNewSubAccount() {
  AccountDialogs::input(LanguageService::tr("subAccountCreate"), "",
                        [this](const std::string& name) { return controller_->createSubAccount(name); });
}

// The dialog starts with the present name. Only the id is copied into its callback: a rebuild
// while the dialog is open destroys the button whose handler owns `row`.
void SubAccountPage::onChangeName(const SubAccountController::Row& row) {
  AccountDialogs::input(LanguageService::tr("subAccountChangeSmiple"), row.name,
                        [this, id = row.id](const std::string& name) { return controller_->changeName(id, name); });
}

void SubAccountPage::onDelete(const SubAccountController::Row& row) {
  // The name is needed only for the question's text; the deletion goes by the copied id, which
  // outlasts the row.
  AccountDialogs::confirm(LanguageService::tr("subAccountDeleteSmiple"),
                          TextTemplate::fill(LanguageService::tr("subAccountDeleteTips"), row.name),
                          [this, id = row.id] { controller_->deleteSubAccount(id); }, "confirm",
                          /*destroysData=*/true);
}

}  // namespace moravin
