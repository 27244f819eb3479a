#include "modules/notify/pages/card_tab_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "components/button/floating_add_button.h"
#include "components/common/loading_empty2.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "framework/registry.h"
#include "framework/ui/back_key.h"
#include "framework/ui/focus_path.h"
#include "framework/ui/paint_log.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "modules/main/pages/main_page.h"
#include "res/language/language_service.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/auth/sub_account_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {


void clear(Gtk::Container& box) {
  for (Gtk::Widget* child : box.get_children()) delete child;
}

}  // namespace

CardTabPage::CardTabPage(CardTabController& controller, const char* titleKey, const char* emptyKey,
                         const char* emptyImage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), tab_(controller), titleKey_(titleKey), emptyKey_(emptyKey),
      emptyImage_(emptyImage) {
  EditorStyle::install();
  get_style_context()->add_class("event-tab");
  background_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  caption_.set_size_request(-1, scaledPx(30));
  title_.set_size_request(-1, scaledPx(48));
  pack_start(caption_, false, false);
  pack_start(title_, false, false);
  pack_start(body_, true, true);
  lifetime_.add(tab_.signalUpdate().connect([this] {
    if (!pending_.connected()) pending_ = lifetime_.idle([this] { rebuild(); });
  }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  lifetime_.add(BackKey::intercept([this] { return onBackKey(); }));
  // A new window width changes the number of columns.
  signal_size_allocate().connect([this](Gtk::Allocation&) {
    Gtk::Widget* top = get_toplevel();
    const double width = top ? top->get_allocated_width() : get_allocated_width();
    // Cards not made yet will be made in the controller's columns.
    const int shown = stale_ ? tab_.columnCount() : columns_;
    if (CardTabController::columnCount(width, scaleFactor, tab_.columnWidth()) != shown && !resize_.connected()) {
      resize_ = lifetime_.idle([this, width] { tab_.onWindowMove(width); });
    }
    settleLater();
  });
}

CardTabPage::~CardTabPage() { lifetime_.clear(); }

void CardTabPage::setBody(Gtk::Widget& body) {
  cards_ = &body;
  // A scrolled body is a Tab stop of its own when nothing in it takes the keyboard (no
  // cards yet), and shows nothing while it has it: Tab goes from control to control.
  body.set_can_focus(false);
  body_.add(body);
}

bool CardTabPage::refused() {
  SubAccountService* subs = Registry::instance().find<SubAccountService>();
  if (subs && subs->isCurrentSubReadonly()) {
    ToastUtil::waring(LanguageService::tr("subAccountReadonly"));
    return true;
  }
  return false;
}

void CardTabPage::confirmDelete(std::function<void()> remove) {
  if (refused()) return;
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr("confirm"),
      [id, remove = std::move(remove)] {
        remove();
        DialogUtil::close(*id);
      },
      LanguageService::tr("delete"),
      DialogAlertOptions{.content = LanguageService::tr("noteDelelteTips"), .destroysData = true});
}

void CardTabPage::onItemLongPress() {
  if (!tab_.editMode()) tab_.setEditMode(true);
}

bool CardTabPage::onBackKey() {
  if (!tab_.editMode() || !get_mapped()) return false;
  tab_.setEditMode(false);
  return true;
}

void CardTabPage::closeWindow() {
  for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
    if (auto* main = dynamic_cast<MainPage*>(w)) {
      main->confirmClose();
      return;
    }
  }
}

void CardTabPage::applyBackground() {
  const bool solid = SharedPref::getThemeColorSolid();
  const Color c = ZQColors::getColor(solid ? "primary" : "bodyBg");
  const double opacity = solid ? SharedPref::getThemeColorOpacity() * 0.3 : 0.3;
  background_->load_from_data(fmt::format(".event-tab {{ background-color: rgba({}, {}, {}, {:.3f}); }}", c.red(),
                                          c.green(), c.blue(), opacity));
}

void CardTabPage::logSettled() const { g_debug("%s tab settled", titleKey_); }

void CardTabPage::settleLater() {
  ++layouts_;
  if (settleWaiting_) return;
  const unsigned seen = layouts_;
  settleWaiting_ = PaintLog::afterPaint(*this, [this, seen] {
    settleWaiting_ = false;
    // Laid out again since it asked: the frame of that layout is waited for.
    if (layouts_ != seen) {
      settleLater();
      return;
    }
    if (pending_.connected() || resize_.connected() || stale_ || !get_mapped()) return;
    logSettled();
  });
}

void CardTabPage::on_map() {
  Gtk::Box::on_map();
  if (stale_) rebuild();
}

void CardTabPage::rebuild() {
  pending_.disconnect();
  // A tab that is not on screen (the main window builds every tab at start) makes its
  // cards when it is shown: thousands of reminders must not hold up the first frame.
  if (!get_mapped()) {
    stale_ = true;
    return;
  }
  stale_ = false;
  // The keyboard stays where it was (the add button it came back to when an editor
  // closed, a card): the build below destroys the widget that had it. The add button is
  // found again by itself, since the empty state before it in the body may come or go.
  // Leaving the edit mode by its close button takes that button away: the add button that
  // comes back in its stead takes the keyboard.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const Gtk::Widget* had = window != nullptr ? window->get_focus() : nullptr;
  const bool focusOnAdd =
      had != nullptr && ((add_ != nullptr && had == add_) || (had->get_name() == "tab-edit-close" && !tab_.editMode()));
  const auto focus = focusOnAdd ? std::nullopt : FocusPath::of(*this);
  // The view stays where it was: the cards come back at the same places, but the focus
  // given back to one below would scroll the view to where the new card has no place yet
  // (the top).
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(cards_);
  const double scrolled = scroller != nullptr ? scroller->get_vadjustment()->get_value() : 0;
  applyBackground();
  clear(caption_);
  caption_.pack_start(*Gtk::make_managed<DragToMoveArea>(), true, true);
  const Brightness brightness = ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light;
  caption_.pack_end(*Gtk::make_managed<WindowButtons>(brightness, [this] { closeWindow(); }), false, false);

  clear(title_);
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  if (tab_.editMode()) {
    auto* close = Gtk::make_managed<Gtk::Button>();
    EditorStyle::addClass(*close, "editor-flat");
    close->set_name("tab-edit-close");
    close->add(*EditorStyle::icon("iconClose", 25, "iconBorder"));
    close->set_margin_start(scaledPx(5));
    close->signal_clicked().connect([this] { tab_.setEditMode(false); });
    title_.pack_start(*close, false, false);
  } else {
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey_));
    label->get_style_context()->add_class("textLeadNormal_Powerful18");
    drag->add(*label);
  }
  title_.pack_start(*drag, true, true);

  for (Gtk::Widget* w : body_.get_children()) {
    if (w != cards_) delete w;
  }
  columns_ = tab_.columnCount();
  emptyShown_ = fillBody(columns_);
  if (emptyShown_) {
    body_.add_overlay(*Gtk::make_managed<LoadingEmpty2>(emptyKey_, emptyImage_));
  }
  if (!tab_.editMode()) {
    auto* add = Gtk::make_managed<FloatingAddButton>(23 * scaleFactor, LanguageService::tr(titleKey_), [this] {
      tab_.closeEditMode();
      onAdd();
    });
    add->set_name("tab-add");
    // An overlay's child is drawn in a window of its own size: the button sits in a frame
    // as much wider as its focus ring reaches, or the ring is cut to the button's square.
    const int ring = static_cast<int>(std::ceil(FocusRingStyle::gap() + FocusRingStyle::width()));
    add->set_margin_end(0);
    add->set_margin_bottom(0);
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->set_border_width(ring);
    frame->set_halign(Gtk::ALIGN_END);
    frame->set_valign(Gtk::ALIGN_END);
    frame->set_margin_end(std::max(0, scaledPx(20) - ring));
    frame->set_margin_bottom(std::max(0, scaledPx(20) - ring));
    frame->pack_start(*add, false, false);
    body_.add_overlay(*frame);
    add_ = add;
  } else {
    add_ = nullptr;
  }
  show_all();
  if (focusOnAdd && add_ != nullptr) {
    add_->grab_focus();
  } else if (focus) {
    FocusPath::restore(*this, *focus);
  }
  if (scroller != nullptr) scroller->get_vadjustment()->set_value(scrolled);
  settleLater();
}

}  // namespace moravin
