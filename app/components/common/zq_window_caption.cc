/*
 * Builds the caption row and keeps it in step with the window and the theme. ZQWindowCaption
 * listens to the window manager and replaces its whole row when the maximised state or the
 * brightness changes. The drag area and the buttons hold no window state; they ask or command
 * WindowManager at the moment of the event. WindowButtons wraps the row in a fixed-size block and
 * passes theme changes on through setBrightness.
 */
#include "components/common/zq_window_caption.h"

#include <gtkmm/label.h>

#include <cmath>

#include "components/common/window_caption_button.h"
#include "init/constants.h"
#include "res/theme/theme_service.h"

namespace moravin {

DragToMoveArea::DragToMoveArea() {
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

bool DragToMoveArea::on_button_press_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  // GDK sends press, release, press, double press, release. The first release therefore already
  // counts as a tap; clearing pressed_ here keeps the second from being another, and keeps later
  // motion from starting a drag.
  if (e->type == GDK_2BUTTON_PRESS) {
    pressed_ = false;
    WindowManager& wm = WindowManager::instance();
    wm.isMaximized() ? wm.unmaximize() : wm.maximize();
  } else if (e->type == GDK_BUTTON_PRESS) {
    pressed_ = true;
    // Root coordinates are measured on the screen, so the distance does not depend on where the
    // window lies.
    pressX_ = e->x_root;
    pressY_ = e->y_root;
  }
  return true;
}

bool DragToMoveArea::on_motion_notify_event(GdkEventMotion* e) {
  // A few pixels of movement make the press a window move.
  constexpr double kDragThreshold = 4;
  // Either axis is enough: a move of 4 is still a tap, 5 starts the drag. The flag is cleared
  // first, so one press starts one drag and its release is no tap.
  if (pressed_ && (std::abs(e->x_root - pressX_) > kDragThreshold || std::abs(e->y_root - pressY_) > kDragThreshold)) {
    pressed_ = false;
    WindowManager::instance().startDragging();
  }
  return pressed_;
}

bool DragToMoveArea::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  const bool tap = pressed_;
  pressed_ = false;
  if (tap && onTap) onTap();
  return true;
}

ZQWindowCaption::ZQWindowCaption(Brightness brightness, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), brightness_(brightness), onClose_(std::move(onClose)) {
  // The manager is given a bare pointer to this object, so the destructor has to remove it before
  // the object is gone.
  WindowManager::instance().addListener(this);
  rebuild();
}

ZQWindowCaption::~ZQWindowCaption() { WindowManager::instance().removeListener(this); }

void ZQWindowCaption::onWindowEvent(const std::string& eventName) {
  if (eventName == "maximize" || eventName == "unmaximize") rebuild();
}

void ZQWindowCaption::setBrightness(Brightness brightness) {
  // An unchanged brightness keeps the present buttons, and with them their hover and press state,
  // which a rebuild would lose.
  if (brightness == brightness_) return;
  brightness_ = brightness;
  rebuild();
}

// Removing the managed children destroys them, so a pointer taken from middleButton() earlier does
// not outlast a rebuild. get_children returns a separate list, which lets the loop remove while it
// walks.
void ZQWindowCaption::rebuild() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  auto* title = Gtk::make_managed<Gtk::Label>();  // the title slot stays empty
  title->set_margin_start(static_cast<int>(16 * scaleFactor));
  drag->add(*title);
  pack_start(*drag, true, true);
  WindowManager& wm = WindowManager::instance();
  pack_start(*Gtk::make_managed<WindowCaptionButton>(CaptionButtonKind::minimize, brightness_, [] {
    WindowManager& w = WindowManager::instance();
    w.isMinimized() ? w.restore() : w.minimize();
  }), false, false);
  // The state is read from the manager, not from the event's name, so the first build in the
  // constructor and later ones choose alike.
  if (wm.isMaximized()) {
    middle_ = Gtk::make_managed<WindowCaptionButton>(CaptionButtonKind::unmaximize, brightness_,
                                                     [] { WindowManager::instance().unmaximize(); });
  } else {
    middle_ = Gtk::make_managed<WindowCaptionButton>(CaptionButtonKind::maximize, brightness_,
                                                     [] { WindowManager::instance().maximize(); });
  }
  pack_start(*middle_, false, false);
  pack_start(*Gtk::make_managed<WindowCaptionButton>(CaptionButtonKind::close, brightness_, [this] {
    if (onClose_) onClose_();
  }), false, false);
  // New GTK widgets start hidden, so a row rebuilt on a page already showing would stay blank
  // without this.
  show_all();
}

int WindowButtons::width() {
  // Worked out at the first call and kept, so a later change of scaleFactor has no effect. The
  // cast drops the fraction: a factor of 1.25 gives 172.5 and so 172.
  static const int w = static_cast<int>(138 * scaleFactor);
  return w;
}

int WindowButtons::height() {
  static const int h = static_cast<int>(30 * scaleFactor);
  return h;
}

WindowButtons::WindowButtons(std::function<void()> onClose)
    : WindowButtons(ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light,
                    std::move(onClose)) {}

// The given brightness holds until the next theme rebuild, when followTheme replaces it with the
// theme's own.
WindowButtons::WindowButtons(Brightness brightness, std::function<void()> onClose) {
  set_size_request(width(), height());
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_START);
  caption_ = Gtk::make_managed<ZQWindowCaption>(brightness, std::move(onClose));
  pack_start(*caption_, true, true);
  // Disconnected with this widget (a trackable).
  ThemeService::getInstance().signalRebuild().connect(sigc::mem_fun(*this, &WindowButtons::followTheme));
}

void WindowButtons::followTheme() {
  caption_->setBrightness(ThemeService::getInstance().isDarkMode() ? Brightness::dark : Brightness::light);
}

}  // namespace moravin
