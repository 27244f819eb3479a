#include "components/dialog/dialog_util.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "components/dialog/bottom_sheet.h"
#include "components/dialog/dialog_barrier.h"
#include "components/dialog/video_dialog.h"
#include "components/textfield/borderless_text_field.h"
#include "framework/ui/navigator.h"
#include "framework/ui/paint_log.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"
#include "utils/logger.h"
#include "utils/platform/window_manager.h"
#include "utils/text_fit.h"

namespace moravin {

namespace {

constexpr const char* kDialogTopic = "dialog";

// The card: swallows every press inside it so it never counts as outside.
// A dialog card. Given a width or a height it is exactly that size, whatever its child
// asks: a larger child keeps its own size and is clipped by the card's window.
class Card final : public Gtk::EventBox {
 public:
  explicit Card(std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt)
      : width_(width), height_(height) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    get_style_context()->add_class("dialog-card");
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    if (width_) {
      minimum = natural = *width_;
      return;
    }
    Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    if (height_) {
      minimum = natural = *height_;
      return;
    }
    Gtk::EventBox::get_preferred_height_vfunc(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    if (height_) {
      minimum = natural = *height_;
      return;
    }
    Gtk::EventBox::get_preferred_height_for_width_vfunc(width, minimum, natural);
  }
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
    if (width_) {
      minimum = natural = *width_;
      return;
    }
    Gtk::EventBox::get_preferred_width_for_height_vfunc(height, minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    if (!width_ && !height_) {
      Gtk::EventBox::on_size_allocate(allocation);
      return;
    }
    set_allocation(allocation);
    if (get_realized()) {
      get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                                allocation.get_height());
    }
    Gtk::Widget* child = get_child();
    if (child == nullptr || !child->get_visible()) return;
    // Never less than the child's minimum (GTK would warn); what is larger is cut off.
    int minWidth = 0;
    int naturalWidth = 0;
    child->get_preferred_width(minWidth, naturalWidth);
    const int width = std::max(allocation.get_width(), minWidth);
    int minHeight = 0;
    int naturalHeight = 0;
    child->get_preferred_height_for_width(width, minHeight, naturalHeight);
    Gtk::Allocation inner(0, 0, width, std::max(allocation.get_height(), minHeight));
    child->size_allocate(inner);
  }

 private:
  std::optional<int> width_;
  std::optional<int> height_;

 protected:
  bool on_button_press_event(GdkEventButton* e) override {
    Gtk::EventBox::on_button_press_event(e);
    return true;
  }
  bool on_button_release_event(GdkEventButton* e) override {
    Gtk::EventBox::on_button_release_event(e);
    return true;
  }
};

// The strip over the window's top edge: a drag moves the window, a double click
// maximises or restores it, a single click counts as outside the card.
class DragStrip final : public Gtk::EventBox {
 public:
  DragStrip() {
    set_visible_window(false);
    set_above_child(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    set_size_request(-1, DialogUtil::kDragStripHeight);
    set_valign(Gtk::ALIGN_START);
    set_halign(Gtk::ALIGN_FILL);
  }
  std::function<void()> onTap;

 protected:
  bool on_button_press_event(GdkEventButton* e) override {
    if (e->button != 1) return true;
    if (e->type == GDK_2BUTTON_PRESS) {
      WindowManager& wm = WindowManager::instance();
      wm.isMaximized() ? wm.unmaximize() : wm.maximize();
      pressed_ = false;
      return true;
    }
    pressed_ = true;
    pressX_ = e->x_root;
    pressY_ = e->y_root;
    return true;
  }
  bool on_motion_notify_event(GdkEventMotion* e) override {
    // Beyond a few pixels the press is a drag, not a tap.
    if (pressed_ && (std::abs(e->x_root - pressX_) > 4 || std::abs(e->y_root - pressY_) > 4)) {
      pressed_ = false;
      WindowManager::instance().startDragging();
    }
    return true;
  }
  bool on_button_release_event(GdkEventButton* e) override {
    if (e->button == 1 && pressed_ && onTap) onTap();
    pressed_ = false;
    return true;
  }

 private:
  bool pressed_ = false;
  double pressX_ = 0, pressY_ = 0;
};

DialogHost* host() {
  DialogHost* h = DialogHost::root();
  if (!h) Logger::warning(kDialogTopic, "no dialog host: the dialog is not shown");
  return h;
}

Gtk::Label* textLabel(const std::string& text, const char* cssClass) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_text(text);  // never markup
  l->get_style_context()->add_class(cssClass);
  return l;
}

// What differs between the alert and the input dialog: the text styles of the title and
// of the cancel action, and the content between title and actions.
struct AlertParts {
  std::string cancelText;
  std::function<void()> onCancel;
  std::string confirmText;
  std::function<void()> onConfirm;
  std::string title;
  const char* titleClass = "alert-title";
  const char* cancelButtonClass = "alert-cancel";
  const char* cancelLabelClass = nullptr;
  Gtk::Widget* content = nullptr;  // managed; nothing between title and actions when null
  std::optional<Rgba> confirmTextColor;
  bool barrierDismissible = true;
  bool destroysData = false;  // the keyboard starts on cancel
};

DialogHost::Id openAlert(DialogHost& h, AlertParts parts, DialogHost::OnClosed onClosed) {
  auto* barrier = Gtk::make_managed<DialogBarrier>(Rgba::fromArgb(DialogUtil::kBarrierArgb));
  auto* card = Gtk::make_managed<Card>();
  card->get_style_context()->add_class("alert-card");
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  card->set_size_request(static_cast<int>(270 * scaleFactor), -1);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_top(static_cast<int>(18 * scaleFactor));
  if (!parts.title.empty()) {
    auto* t = textLabel(parts.title, parts.titleClass);
    t->set_line_wrap(true);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_margin_start(static_cast<int>(16 * scaleFactor));
    t->set_margin_end(static_cast<int>(16 * scaleFactor));
    column->pack_start(*t, false, false);
  }
  if (parts.content) column->pack_start(*parts.content, false, false);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  actions->set_homogeneous(true);
  actions->get_style_context()->add_class("alert-actions");
  actions->set_margin_top(static_cast<int>(14 * scaleFactor));
  Gtk::Button* cancel = nullptr;
  if (!parts.cancelText.empty()) {
    auto* b = Gtk::make_managed<Gtk::Button>(parts.cancelText);
    cancel = b;
    if (parts.cancelButtonClass) b->get_style_context()->add_class(parts.cancelButtonClass);
    if (auto* l = dynamic_cast<Gtk::Label*>(b->get_child()); l && parts.cancelLabelClass) {
      l->get_style_context()->add_class(parts.cancelLabelClass);
    }
    b->set_relief(Gtk::RELIEF_NONE);
    b->signal_clicked().connect([onCancel = parts.onCancel] {
      if (onCancel) onCancel();
    });
    actions->pack_start(*b, true, true);
  }
  Gtk::Button* confirm = nullptr;
  if (!parts.confirmText.empty()) {
    auto* b = Gtk::make_managed<Gtk::Button>(parts.confirmText);
    confirm = b;
    b->get_style_context()->add_class("alert-confirm");
    b->set_relief(Gtk::RELIEF_NONE);
    if (parts.confirmTextColor) {
      const Rgba c = *parts.confirmTextColor;
      Gdk::RGBA rgba;
      rgba.set_rgba(c.r, c.g, c.b, c.a);
      if (auto* l = dynamic_cast<Gtk::Label*>(b->get_child())) l->override_color(rgba);
    }
    b->signal_clicked().connect([onConfirm = std::move(parts.onConfirm)] {
      if (onConfirm) onConfirm();
    });
    actions->pack_start(*b, true, true);
  }
  column->pack_start(*actions, false, false);
  // Where the action row lands, for the end-to-end tests that click it: once that frame
  // is on the screen.
  actions->signal_size_allocate().connect([actions](Gtk::Allocation&) {
    PaintLog::afterPaint(*actions, [actions] {
      int x = 0, y = 0;
      if (Gtk::Widget* top = actions->get_toplevel(); top && actions->translate_coordinates(*top, 0, 0, x, y)) {
        g_debug("alert actions at %d %d %d", x, y + actions->get_allocated_height() / 2, actions->get_allocated_width());
      }
    });
  });
  card->add(*column);
  barrier->add(*card);
  const DialogHost::Id id = h.open(barrier, std::move(onClosed), "alert");
  if (parts.barrierDismissible) {
    barrier->onOutside = [id] { DialogHost::closeLater(id); };
    h.setOnBack(id, [id] { DialogHost::closeLater(id); });
  } else {
    // Not closed from outside: the back key is the cancel action, when there is one.
    h.setOnBack(id, [onCancel = parts.cancelText.empty() ? nullptr : parts.onCancel] {
      if (onCancel) onCancel();
    });
  }
  // Enter presses the confirm action, as the dialog's main button (Tab reaches cancel),
  // unless confirming destroys data: then it presses cancel, and Tab reaches confirm.
  if (parts.destroysData && cancel) {
    cancel->grab_focus();
  } else if (confirm) {
    confirm->grab_focus();
  }
  return id;
}

}  // namespace

DialogHost::Id DialogUtil::showCupertinoAlertDialog(const std::string& cancelText, Callback onCancel,
                                                    const std::string& confirmText, Callback onConfirm,
                                                    const std::string& title, AlertOptions options,
                                                    OnClosed onClosed) {
  DialogHost* h = host();
  if (!h) return 0;
  AlertParts parts{cancelText, std::move(onCancel), confirmText, std::move(onConfirm), title};
  parts.confirmTextColor = options.confirmTextColor;
  parts.barrierDismissible = options.barrierDismissible;
  parts.destroysData = options.destroysData;
  if (!options.content.empty()) {
    auto* c = textLabel(options.content, "alert-content");
    c->set_line_wrap(true);
    c->set_justify(Gtk::JUSTIFY_CENTER);
    c->set_margin_top(static_cast<int>(10 * scaleFactor));
    c->set_margin_bottom(static_cast<int>(5 * scaleFactor));
    c->set_margin_start(static_cast<int>(16 * scaleFactor));
    c->set_margin_end(static_cast<int>(16 * scaleFactor));
    parts.content = c;
  } else {
    parts.content = options.contentWidget;
  }
  return openAlert(*h, std::move(parts), std::move(onClosed));
}

DialogHost::Id DialogUtil::showCupertinoInputDialog(const std::string& cancelText, Callback onCancel,
                                                    const std::string& confirmText, TextCallback onConfirm,
                                                    const std::string& hint, const std::optional<std::string>& text,
                                                    const std::string& title, OnClosed onClosed) {
  DialogHost* h = host();
  if (!h) return 0;
  // The dialog owns the field's text; confirm reads it when pressed.
  auto controller = std::make_shared<TextEditingController>(text.value_or(""));
  auto focusNode = std::make_shared<FocusNode>();
  TextStyle style = ZQTextStyles::textImportantNormal_Powerful16();
  style.height = 1.4;
  auto* field = Gtk::make_managed<BorderlessTextField>(
      controller, focusNode, BorderlessTextField::Options{kInputMaxLength, std::nullopt, hint, style});
  field->set_margin_top(15);
  field->set_margin_bottom(5);
  field->set_margin_start(static_cast<int>(16 * scaleFactor));
  field->set_margin_end(static_cast<int>(16 * scaleFactor));
  AlertParts parts{cancelText, std::move(onCancel), confirmText, nullptr, title};
  parts.onConfirm = [controller, onConfirm = std::move(onConfirm)] {
    if (onConfirm) onConfirm(controller->text());
  };
  // Enter in the field confirms as the confirm action does (nothing without one).
  if (!confirmText.empty()) field->signal_activate().connect(parts.onConfirm);
  parts.titleClass = "textTitle16";
  parts.cancelButtonClass = nullptr;
  parts.cancelLabelClass = "textImportantNormal_Powerful16";
  parts.content = field;
  const DialogHost::Id id = openAlert(*h, std::move(parts), std::move(onClosed));
  // Focused at once, the caret after the text (where the holder put it) rather than the
  // whole text selected.
  focusNode->requestFocus();
  return id;
}

DialogHost::Id DialogUtil::showCommonDialog(Rgba barrierColor, Gtk::Widget* child, CommonOptions options,
                                            OnClosed onClosed) {
  DialogHost* h = host();
  if (!h) return 0;
  auto* layer = Gtk::make_managed<Gtk::Overlay>();
  auto* barrier = Gtk::make_managed<DialogBarrier>(barrierColor);
  const int margin = static_cast<int>(30 * scaleFactor);
  const int width = static_cast<int>(options.width.value_or(Constants::commonDialogWidth()));
  const std::optional<int> height =
      options.height ? std::optional<int>(static_cast<int>(*options.height)) : std::nullopt;
  auto* card = Gtk::make_managed<Card>(width, height);
  card->get_style_context()->add_class("common-card");
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_margin_top(margin);
  card->set_margin_bottom(margin);
  card->set_margin_start(margin);
  card->set_margin_end(margin);
  // Without a height the card is as high as the margins allow.
  card->set_valign(height ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  if (child) card->add(*child);
  barrier->add(*card);
  layer->add(*barrier);
  // The drag strip runs beside the card, not over it: a card as high as the window has its
  // own title bar (and close button) inside the strip's height.
  auto* strips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  strips->set_valign(Gtk::ALIGN_START);
  auto* left = Gtk::make_managed<DragStrip>();
  auto* right = Gtk::make_managed<DragStrip>();
  auto* gap = Gtk::make_managed<Gtk::Box>();  // no window of its own: the card's clicks pass
  gap->set_size_request(width, -1);
  strips->pack_start(*left, true, true);
  strips->pack_start(*gap, false, false);
  strips->pack_start(*right, true, true);
  layer->add_overlay(*strips);
  layer->set_overlay_pass_through(*strips, true);
  const DialogHost::Id id = h->open(layer, std::move(onClosed), "common");
  auto outside = [id, onClick = options.onClickOutside, mayClose = options.outsideMayClose,
                  dismissible = options.barrierDismissible] {
    if (onClick) onClick();
    if (dismissible && (!mayClose || mayClose())) DialogHost::closeLater(id);
  };
  barrier->onOutside = outside;
  left->onTap = outside;
  right->onTap = outside;
  if (options.backCloses) {
    h->setOnBack(id, [id] { DialogHost::closeLater(id); });
  } else {
    h->setOnBack(id, outside);
  }
  return id;
}

DialogHost::Id DialogUtil::showModalBottomSheet(Rgba barrierColor, Gtk::Widget* child, double height,
                                                bool dismissible, OnClosed onClosed) {
  if (!host()) return 0;
  BottomSheet::Options options;
  options.barrier = barrierColor;
  options.height = static_cast<int>(height);
  options.dismissible = dismissible;
  return BottomSheet::open(child, options, nullptr, std::move(onClosed), "sheet");
}

DialogHost::Id DialogUtil::showPositionDialog(Gtk::Widget* child, std::optional<double> height, double left,
                                              double top, double width, PositionOptions options,
                                              OnClosed onClosed) {
  DialogHost* h = host();
  if (!h) return 0;
  auto* barrier = Gtk::make_managed<DialogBarrier>(options.backgroundColor.value_or(Rgba{}));
  auto* fixed = Gtk::make_managed<Gtk::Fixed>();
  auto* card = Gtk::make_managed<Card>(static_cast<int>(width),
                                       height ? std::optional<int>(static_cast<int>(*height)) : std::nullopt);
  card->get_style_context()->add_class("position-card");
  if (child) card->add(*child);
  fixed->put(*card, static_cast<int>(left), static_cast<int>(top));
  barrier->add(*fixed);
  const DialogHost::Id id = h->open(barrier, std::move(onClosed), "position");
  barrier->onOutside = [id, onClick = options.onClickOutside, mayClose = options.outsideMayClose] {
    if (onClick) onClick();
    if (!mayClose || mayClose()) DialogHost::closeLater(id);  // an outside tap closes the positioned card
  };
  h->setOnBack(id, barrier->onOutside);
  return id;
}

DialogHost::Id DialogUtil::showVideoDialog(const std::string& assetPath, const std::string& emptyText) {
  if (!host()) return 0;
  BottomSheet::Options options;
  options.barrier = Rgba::fromArgb(kBarrierArgb);
  options.fill = "dialogBg";
  options.cornerRadius = VideoDialog::kCornerRadius;
  // From 120 below the window's top edge down to its foot.
  options.topGap = VideoDialog::kSheetTopGap;
  options.reachTopGap = true;
  return BottomSheet::open(Gtk::make_managed<VideoDialog>(assetPath, emptyText), options, nullptr, nullptr, "video");
}

void DialogUtil::showLoading(const std::optional<std::string>& content, bool showContent) {
  if (loadingShown_) return;
  DialogHost* h = host();
  if (!h) return;
  loadingShown_ = true;
  auto* barrier = Gtk::make_managed<DialogBarrier>(Rgba{});
  const int side = static_cast<int>(100 * scaleFactor);
  auto* box = Gtk::make_managed<Card>(side, side);
  box->get_style_context()->add_class("loading-box");
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_margin_start(static_cast<int>(16 * scaleFactor));
  column->set_margin_end(static_cast<int>(16 * scaleFactor));
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(50, 50);
  spinner->start();
  column->pack_start(*spinner, false, false);
  if (showContent) {
    const std::string text = content ? *content : LanguageService::tr("loading");
    auto* l = textLabel(text, "loading-text");
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_single_line_mode(true);
    l->set_margin_top(static_cast<int>(15 * scaleFactor));
    // 14 down to 8 to fit the box's width; what still does not fit ends with "…".
    auto shown = std::make_shared<int>(0);
    l->signal_size_allocate().connect([l, text, shown](Gtk::Allocation& a) {
      const int size = TextFit::fontSize(text, a.get_width(), kLoadingMaxFont, kLoadingMinFont, Pango::WEIGHT_NORMAL);
      if (size == *shown) return;  // a new size asks for a new allocation: set it once
      *shown = size;
      Pango::AttrList attrs;
      auto attr = Pango::Attribute::create_attr_size(size * PANGO_SCALE);
      attrs.insert(attr);
      l->set_attributes(attrs);
    });
    column->pack_start(*l, false, false);
  }
  box->add(*column);
  barrier->add(*box);
  loadingId_ = h->open(barrier, [](std::any) {
    loadingShown_ = false;
    loadingId_ = 0;
  }, "loading");
  // The guard: the back key closes the overlay as dismissLoading does, never what is under it.
  h->setOnBack(loadingId_, [] { onBackKey(); });
}

void DialogUtil::dismissLoading() {
  if (!loadingShown_) return;
  // Only the overlay this opened: another dialog on top stays.
  const DialogHost::Id id = loadingId_;
  loadingShown_ = false;
  loadingId_ = 0;
  if (DialogHost* h = DialogHost::root()) h->close(id);
}

void DialogUtil::onBackKey() { dismissLoading(); }

void DialogUtil::close(DialogHost::Id id, std::any result) {
  if (DialogHost* h = DialogHost::root()) h->close(id, std::move(result));
}

void DialogUtil::closeTop(std::any result) {
  if (DialogHost* h = DialogHost::root()) h->closeTop(std::move(result));
}

void DialogUtil::closePage(Gtk::Widget& page, std::any result) {
  if (Navigator* navigator = Navigator::of(page)) {
    navigator->back();
    return;
  }
  closeTop(std::move(result));
}

}  // namespace moravin
